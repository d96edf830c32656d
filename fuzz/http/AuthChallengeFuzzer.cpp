// Feeds arbitrary bytes to the challenge parser and builds both answers from the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/HttpAuthentication.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view challenge(reinterpret_cast<const char*>(data), size);
    vjm::AuthenticationState state;
    const int scheme = vjm::ParseAuthenticationHeader(state, challenge);
    if (scheme < vjm::kAuthSchemeNone || scheme > vjm::kAuthSchemeDigest)
        std::abort();
    vjm::AdvanceNonceCount(state);
    const std::string digest =
        vjm::BuildDigestAuthorization(state, "user", "secret", "GET", "/ptz?x=1", "0a4f113b");
    // Whatever the server sent, no line break may reach the request's headers.
    if (digest.find_first_of("\r\n") != std::string::npos)
        std::abort();
    vjm::BuildBasicAuthorization(state.realm, state.nonce);
    return 0;
}
