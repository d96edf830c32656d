/*
 * Answers HTTP Basic and Digest challenges by turning a server's header text into the value of an
 * Authorization header. An AuthenticationState, owned by the caller, carries everything between
 * the calls: parsing a challenge fills in realm, nonce and qop, parsing a later authentication
 * info may add a next nonce, and building a Digest answer reads and updates them. Building does
 * not increase the nonce count, so AdvanceNonceCount has to run between two answers that use the
 * same nonce. An empty string from either builder means that no header can be sent. Nothing here
 * locks the state.
 */
#include "http/HttpAuthentication.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "diagnostics/Log.h"
#include "http/Base64.h"
#include "http/Md5.h"

namespace vjm {

namespace {

// Counts the characters after encoding, not those of the user name and password. In padded Base64,
// 93 bytes of "user:password" make 124 characters and pass, while 94 bytes make 128 and are
// refused.
constexpr std::size_t kMaxBasicCredentialsLength = 127;

// Independent of the locale, and bytes outside A-Z pass through unchanged, so lowering never
// alters the length of a text.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string AsciiLowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// A header value must never carry a line break (or a NUL): a server-supplied
// nonce or realm with one would otherwise split the request's headers.
bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a view built from the bare literal
    // would stop before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The qop to answer with, from the list the server offers ("auth", "auth,auth-int"):
// "auth" when it is among them, "" when none is offered (the RFC 2069 form). False
// when the server offers qop values but not auth: auth-int would need a digest of
// the entity body, and RFC 2617 lets the client pick only one the server offers, so
// such a challenge is not answered.
bool ChooseQop(std::string_view offered, std::string* chosen) {
    chosen->clear();
    bool any = false;
    while (!offered.empty()) {
        const std::size_t comma = offered.find(',');
        std::string_view token = offered.substr(0, comma);
        offered = comma == std::string_view::npos ? std::string_view() : offered.substr(comma + 1);
        const std::size_t first = token.find_first_not_of(" \t");
        // Blank entries, as in "auth-int,,", are skipped without counting as an offer, so a list
        // of nothing but commas is treated like a missing qop.
        if (first == std::string_view::npos)
            continue;
        token = token.substr(first, token.find_last_not_of(" \t") - first + 1);
        any = true;
        // Compares whole tokens, so "auth-int" is not taken for "auth". With "auth-int, auth" the
        // first token only sets the flag, and the second, trimmed of its blank, is chosen.
        if (EqualsIgnoringCase(token, "auth")) {
            *chosen = "auth";
            return true;
        }
    }
    return !any;
}

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string joined;
    bool first = true;
    for (std::string_view part : parts) {
        // Tests a flag and not whether the result is still empty, because an empty first part must
        // keep its colon: an empty user with password "pw" gives ":pw".
        if (!first)
            joined.push_back(':');
        joined.append(part);
        first = false;
    }
    return joined;
}

}  // namespace

// Finds the name as plain text anywhere in the header, ignoring case, so callers include the "="
// and, for a realm, the scheme in front of it. The result is "" both for a missing directive and
// for an empty one.
std::string GetDirectiveValue(std::string_view headerText, std::string_view name) {
    const std::size_t found = AsciiLowerCopy(headerText).find(AsciiLowerCopy(name));
    if (found == std::string::npos)
        return "";

    // The offset found in the lowered copy also fits the original, so the value keeps its case,
    // which a nonce or realm needs in the hash.
    std::string_view value = headerText.substr(found + name.size());
    const std::size_t start = value.find_first_not_of(" \t");
    value = start == std::string_view::npos ? std::string_view() : value.substr(start);

    // A quoted value runs to its closing quote and may hold commas: qop="auth,auth-int" comes back
    // whole for ChooseQop. An unquoted one ends at the first comma.
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        const std::size_t close = value.find('"');
        if (close != std::string_view::npos)
            value = value.substr(0, close);
    } else {
        const std::size_t comma = value.find(',');
        if (comma != std::string_view::npos)
            value = value.substr(0, comma);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    if (!value.empty() && value.back() == '"')
        value.remove_suffix(1);
    return std::string(value);
}

std::string GetDirectiveValue(const AuthenticationState& state, std::string_view name) {
    return GetDirectiveValue(state.headerText, name);
}

// Digest is tried first, and a non-empty realm is what makes a scheme count as present. The nonce
// count and next nonce are left as they were.
int ParseAuthenticationHeader(AuthenticationState& state, std::string_view challenge) {
    state.headerText = std::string(challenge);
    state.realm = GetDirectiveValue(state, "digest realm=");
    if (!state.realm.empty()) {
        state.nonce = GetDirectiveValue(state, "nonce=");
        if (state.nonce.empty()) {
            VJM_LOG_ERROR("ParseAuthenticationHeader", "Received authentication header:\n%s",
                          state.headerText.c_str());
        }
        state.stale = GetDirectiveValue(state, "stale=");
        state.qop = GetDirectiveValue(state, "qop=");
        state.opaque = GetDirectiveValue(state, "opaque=");
        return kAuthSchemeDigest;
    }
    state.realm = GetDirectiveValue(state, "basic realm=");
    return state.realm.empty() ? kAuthSchemeNone : kAuthSchemeBasic;
}

// Replaces the stored header text, so later lookups through the state read this header and no
// longer the challenge.
void ParseAuthenticationInfo(AuthenticationState& state, std::string_view info) {
    state.headerText = std::string(info);
    state.qop = GetDirectiveValue(state, "Qop=");
    state.nextNonce = GetDirectiveValue(state, "nextnonce=");
}

bool IsStale(const AuthenticationState& state) {
    return EqualsIgnoringCase(state.stale, "TRUE");
}

void AdvanceNonceCount(AuthenticationState& state) {
    // A stale answer comes with a new nonce, whose count starts again at 1.
    if (IsStale(state)) {
        state.nc = 1;
    } else {
        ++state.nc;
    }
}

std::string BuildBasicAuthorization(std::string_view user, std::string_view password) {
    const std::string encoded = Base64Encode(Join({user, password}));
    if (encoded.empty() || encoded.size() > kMaxBasicCredentialsLength)
        return "";
    return "Basic " + encoded;
}

std::string NewClientNonce() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what is already filled.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += std::size_t(got);
        } else if (got < 0 && errno != EINTR) {
            // No getrandom (a very old kernel): the library's own source of the OS randomness.
            std::random_device device;
            for (; filled < sizeof bytes; ++filled) bytes[filled] = (unsigned char)(device());
        }
    }
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    // Two digits for each byte, high half first: 0xa7 becomes "a7", and 16 bytes give 32
    // characters.
    for (unsigned char b : bytes) {
        text.push_back(kHexDigits[b >> 4]);
        text.push_back(kHexDigits[b & 0x0f]);
    }
    return text;
}

// User "admin", realm "cam" and password "pw" are hashed as "admin:cam:pw". The count and client
// nonce enter the final hash only when a qop was chosen.
std::string DigestResponse(std::string_view user, std::string_view realm, std::string_view password,
                           std::string_view method, std::string_view uri, std::string_view nonce,
                           std::string_view ncText, std::string_view cnonce, std::string_view qop) {
    const std::string ha1 = cMD5(Join({user, realm, password})).Hex();
    const std::string ha2 = cMD5(Join({method, uri})).Hex();
    if (!qop.empty())
        return cMD5(Join({ha1, nonce, ncText, cnonce, qop, ha2})).Hex();
    return cMD5(Join({ha1, nonce, ha2})).Hex();
}

std::string BuildDigestAuthorization(AuthenticationState& state, std::string_view user,
                                     std::string_view password, std::string_view method,
                                     std::string_view uri) {
    return BuildDigestAuthorization(state, user, password, method, uri, NewClientNonce());
}

std::string BuildDigestAuthorization(AuthenticationState& state, std::string_view user,
                                     std::string_view password, std::string_view method,
                                     std::string_view uri, std::string_view cnonce) {
    state.cnonce = std::string(cnonce);
    // A next nonce announced by the server replaces the current one, and its count begins at 1
    // whatever the caller had advanced to.
    if (!state.nextNonce.empty() && state.nextNonce != state.nonce) {
        state.nonce = state.nextNonce;
        state.nc = 1;
    }
    // Used once; left set, it would displace the nonce of a later challenge.
    state.nextNonce.clear();

    std::string qop;
    if (!ChooseQop(state.qop, &qop)) {
        VJM_LOG_ERROR("BuildDigestAuthorization", "%s",
                      "Digest challenge offers no qop but auth-int; no Authorization sent");
        return "";
    }
    // Eight hex digits and the final NUL: a count of 10 becomes "0000000a". The same text goes
    // into the hash and the header, since the server recomputes the hash from what it receives.
    char ncText[9];
    std::snprintf(ncText, sizeof ncText, "%08x", unsigned(state.nc));
    const std::string response = DigestResponse(user, state.realm, password, method, uri,
                                                state.nonce, ncText, state.cnonce, qop);

    auto quoted = [](std::string_view name, std::string_view value) {
        std::string directive(name);
        directive.append("=\"").append(value).push_back('"');
        return directive;
    };
    std::string value = "Digest ";
    value += quoted("username", user);
    value += ", " + quoted("realm", state.realm);
    value += ", " + quoted("algorithm", "MD5");
    value += ", " + quoted("nonce", state.nonce);
    value += ", " + quoted("uri", uri);
    if (!qop.empty()) {
        value += ", " + quoted("qop", qop);
        value += ", nc=";
        value += ncText;
        value += ", " + quoted("cnonce", state.cnonce);
    }
    value += ", " + quoted("response", response);
    if (!state.opaque.empty())
        value += ", " + quoted("opaque", state.opaque);

    // Checks the finished value, so the user name and URI are covered as well as the server's
    // directives.
    if (HasLineBreakOrNul(value)) {
        VJM_LOG_ERROR("BuildDigestAuthorization", "%s",
                      "Digest directive holds a line break; no Authorization sent");
        return "";
    }
    return value;
}

}  // namespace vjm
