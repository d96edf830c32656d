// The client side of HTTP Basic and Digest (RFC 2617, MD5) authentication.
//
// Pure functions over an AuthenticationState; no transport. The HTTP client owns one
// state, feeds it every challenge (WWW-Authenticate / Proxy-Authenticate) and every
// Authentication-Info header, and asks for the Authorization value to send back.
// The state keeps the nonce and the nonce count across requests. It has no lock:
// its owner uses it from one thread at a time. All text is UTF-8, used as bytes.
//
//   AuthenticationState auth;
//   if (ParseAuthenticationHeader(auth, wwwAuthenticate) == kAuthSchemeDigest) {
//       AdvanceNonceCount(auth);
//       header = "Authorization: " + BuildDigestAuthorization(auth, user, pwd, "GET", path);
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vjm {

struct AuthenticationState {
    std::string headerText;  // the last challenge or Authentication-Info handed in
    std::string nonce;       // may be replaced by nextNonce when a response is built
    std::string qop;         // as received, e.g. auth or auth,auth-int
    std::string opaque;      // echoed back
    std::string cnonce;      // of the last Digest response
    std::string realm;
    std::uint32_t nc = 0;   // nonce count
    std::string stale;      // as text
    std::string nextNonce;  // from Authentication-Info, until used
};

// Results of ParseAuthenticationHeader.
constexpr int kAuthSchemeNone = 0;
constexpr int kAuthSchemeBasic = 1;
constexpr int kAuthSchemeDigest = 2;

// The value of the directive `name` (e.g. "nonce=") in the held header text, or ""
// when absent. The name is found by a case-insensitive plain text search.
std::string GetDirectiveValue(const AuthenticationState& state, std::string_view name);
// The same over any header text.
std::string GetDirectiveValue(std::string_view headerText, std::string_view name);

// Takes a challenge; returns kAuthSchemeDigest, kAuthSchemeBasic or kAuthSchemeNone.
// The scheme is recognised only when "realm=" directly follows the scheme word.
int ParseAuthenticationHeader(AuthenticationState& state, std::string_view challenge);

// Takes an Authentication-Info header: its qop and nextnonce.
void ParseAuthenticationInfo(AuthenticationState& state, std::string_view info);

// True when the last challenge's stale value is "true" in any letter case.
bool IsStale(const AuthenticationState& state);

// The nonce count step before a Digest response: 1 after a stale challenge,
// otherwise one more than before.
void AdvanceNonceCount(AuthenticationState& state);

// "Basic " + base64(user ":" password), or "" when the encoded credentials would
// be longer than 127 characters (a joined text over 93 bytes) or empty.
std::string BuildBasicAuthorization(std::string_view user, std::string_view password);

// The Digest Authorization value (without "Authorization: ") for this request. A
// fresh cnonce comes from NewClientNonce(). Stores the cnonce; a pending nextNonce
// that differs from the nonce takes over with nc 1, and is cleared either way.
// Of the qop values offered it answers with auth; a challenge that offers qop values
// but not auth (only auth-int) is refused with "", as is one whose directives hold a
// line break. Without any qop offered the response has the RFC 2069 form.
std::string BuildDigestAuthorization(AuthenticationState& state, std::string_view user,
                                     std::string_view password, std::string_view method,
                                     std::string_view uri);
// The same with a given cnonce (tests and reproducible exchanges).
std::string BuildDigestAuthorization(AuthenticationState& state, std::string_view user,
                                     std::string_view password, std::string_view method,
                                     std::string_view uri, std::string_view cnonce);

// 32 lower-case hex digits from the OS random source (getrandom).
std::string NewClientNonce();

// The Digest response digest (RFC 2617 "request-digest"): with a qop,
// MD5(HA1:nonce:nc:cnonce:qop:HA2), else MD5(HA1:nonce:HA2), where
// HA1 = MD5(user:realm:password) and HA2 = MD5(method:uri). ncText is 8 hex digits.
std::string DigestResponse(std::string_view user, std::string_view realm, std::string_view password,
                           std::string_view method, std::string_view uri, std::string_view nonce,
                           std::string_view ncText, std::string_view cnonce, std::string_view qop);

}  // namespace vjm
