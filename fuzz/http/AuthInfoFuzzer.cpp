// Feeds arbitrary bytes to the Authentication-Info parser after a valid challenge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/HttpAuthentication.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vjm::AuthenticationState state;
    vjm::ParseAuthenticationHeader(state, R"(Digest realm="cam", qop="auth", nonce="n1")");
    vjm::AdvanceNonceCount(state);
    vjm::ParseAuthenticationInfo(state,
                                 std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string digest =
        vjm::BuildDigestAuthorization(state, "user", "secret", "GET", "/ptz", "0a4f113b");
    if (digest.find_first_of("\r\n") != std::string::npos)
        std::abort();
    if (!state.nextNonce.empty())
        std::abort();  // a next nonce is used up by one response
    return 0;
}
