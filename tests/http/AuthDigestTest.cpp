/*
 * Tests how a Digest challenge becomes an Authorization header value. An AuthenticationState is
 * filled by ParseAuthenticationHeader, counted on by AdvanceNonceCount and then consumed by
 * BuildDigestAuthorization, and the tests keep that order for each request. Most pass a fixed
 * client nonce, which makes the response hash reproducible and lets whole headers be compared. An
 * empty result means that the challenge is not answered.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "http/HttpAuthentication.h"

namespace vjm {
namespace {

// The exchange of RFC 2617, section 3.5, with qop narrowed to auth.
constexpr char kRfcChallenge[] =
    R"(Digest realm="testrealm@host.com", qop="auth", )"
    R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")";

// Returns a state ready for BuildDigestAuthorization. The count starts at 0 and is advanced once,
// which is why the headers built from it show nc=00000001. It checks with EXPECT because ASSERT
// cannot be used in a function that returns a value.
AuthenticationState Challenged(const char* challenge) {
    AuthenticationState state;
    EXPECT_EQ(ParseAuthenticationHeader(state, challenge), kAuthSchemeDigest);
    AdvanceNonceCount(state);
    return state;
}

// Compares the complete header, so the order of the directives and their quoting are fixed as
// well: nc goes without quotes, algorithm and qop with them.
TEST(AuthDigestTest, Rfc2617Exchange) {
    AuthenticationState state = Challenged(kRfcChallenge);
    const std::string value = BuildDigestAuthorization(state, "Mufasa", "Circle Of Life", "GET",
                                                       "/dir/index.html", "0a4f113b");
    EXPECT_EQ(value, R"(Digest username="Mufasa", realm="testrealm@host.com", algorithm="MD5", )"
                     R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", )"
                     R"(qop="auth", nc=00000001, cnonce="0a4f113b", )"
                     R"(response="6629fae49393a05397450978507c4ef1", )"
                     R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")");
    // The state keeps the client nonce that went into the header.
    EXPECT_EQ(state.cnonce, "0a4f113b");
}

// With no qop offered, the header leaves out qop, nc and cnonce although a client nonce is passed
// in. There is no opaque either, because the challenge had none to echo.
TEST(AuthDigestTest, WithoutQopTheResponseUsesNonceAndHa2Only) {
    AuthenticationState state = Challenged(
        R"(Digest realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093")");
    const std::string value = BuildDigestAuthorization(state, "Mufasa", "Circle Of Life", "GET",
                                                       "/dir/index.html", "0a4f113b");
    EXPECT_EQ(value, R"(Digest username="Mufasa", realm="testrealm@host.com", algorithm="MD5", )"
                     R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", )"
                     R"(response="670fd8c2df070c60b045671b8b24ff02")");
}

TEST(AuthDigestTest, AnswersAuthFromTheOfferedQopsOrRefuses) {
    // The RFC 2617 exchange, with the server's qop directive varied. Where auth is
    // among the offers the answer is exactly the RFC's; a challenge that offers qop
    // values but not auth is not answered (auth-int would need a body digest, and
    // falling back to the RFC 2069 form would answer with less than was asked).
    const std::string rfcAnswer =
        R"(Digest username="Mufasa", realm="testrealm@host.com", algorithm="MD5", )"
        R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", )"
        R"(qop="auth", nc=00000001, cnonce="0a4f113b", )"
        R"(response="6629fae49393a05397450978507c4ef1", )"
        R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")";
    // The rows cover how the offer list is split: in any order, with blanks around the entries, in
    // any letter case and without quotes. "authentic" must be refused, so an entry has to match as
    // a whole word and not by its beginning.
    const struct {
        const char* qop;  // the directive as the server sends it
        std::string answer;
    } cases[] = {
        {R"(qop="auth")", rfcAnswer},
        {R"(qop="auth,auth-int")", rfcAnswer},
        {R"(qop="auth-int,auth")", rfcAnswer},
        {R"(qop=" auth-int , auth ")", rfcAnswer},
        {R"(qop="AUTH")", rfcAnswer},
        {"qop=auth", rfcAnswer},
        {R"(qop="auth-int")", ""},
        {R"(qop="auth-int,auth-conf")", ""},
        {R"(qop="authentic")", ""},
    };
    // Each row starts from a new state, so the count is 1 in each expected answer.
    for (const auto& c : cases) {
        const std::string challenge = std::string(R"(Digest realm="testrealm@host.com", )") +
                                      c.qop +
                                      R"(, nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", )"
                                      R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")";
        AuthenticationState state = Challenged(challenge.c_str());
        EXPECT_EQ(BuildDigestAuthorization(state, "Mufasa", "Circle Of Life", "GET",
                                           "/dir/index.html", "0a4f113b"),
                  c.answer)
            << c.qop;
    }
}

// Uses one state for all requests, as a client does that is challenged again and again.
TEST(AuthDigestTest, NonceCountGoesOnAcrossChallengesAndRestartsWhenStale) {
    AuthenticationState state;
    std::string value;
    // Ten rounds with the same nonce bring the count to 10, written as eight hexadecimal digits:
    // 0000000a. Parsing the challenge again must not reset it.
    for (int i = 0; i < 10; ++i) {
        ParseAuthenticationHeader(state, kRfcChallenge);
        AdvanceNonceCount(state);
        value = BuildDigestAuthorization(state, "u", "p", "GET", "/", "c");
    }
    EXPECT_NE(value.find(", nc=0000000a, "), std::string::npos) << value;

    // A new nonce marked stale restarts the count, so the next header has 1 and not 11.
    ParseAuthenticationHeader(state, R"(Digest realm="r", nonce="fresh", qop="auth", stale=TRUE)");
    AdvanceNonceCount(state);
    value = BuildDigestAuthorization(state, "u", "p", "GET", "/", "c");
    EXPECT_NE(value.find(R"(nonce="fresh")"), std::string::npos) << value;
    EXPECT_NE(value.find(", nc=00000001, "), std::string::npos) << value;
}

// Shows that a nonce announced by Authentication-Info is held in nextNonce until
// BuildDigestAuthorization makes it the current one.
TEST(AuthDigestTest, NextNonceTakesOverWithCountOne) {
    AuthenticationState state = Challenged(kRfcChallenge);
    BuildDigestAuthorization(state, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "c");
    ParseAuthenticationInfo(state, R"(qop=auth, nextnonce="nn2")");

    // The next request is challenged again with the old nonce; the next nonce wins.
    ParseAuthenticationHeader(state, kRfcChallenge);
    // Brings the count to 2 for the old nonce; taking over nn2 in the next call sets it back to 1.
    AdvanceNonceCount(state);
    std::string value = BuildDigestAuthorization(state, "Mufasa", "Circle Of Life", "GET",
                                                 "/dir/index.html", "0a4f113b");
    EXPECT_EQ(state.nonce, "nn2");
    EXPECT_EQ(state.nextNonce, "");
    EXPECT_EQ(state.nc, 1u);
    EXPECT_NE(value.find(R"(nonce="nn2", uri="/dir/index.html", qop="auth", nc=00000001,)"),
              std::string::npos)
        << value;

    // A next nonce equal to the nonce changes nothing but is used up.
    state.nc = 4;
    // Sets up the case of a server announcing the nonce already in use. Restarting at 1 would
    // repeat counts already sent with that nonce, so 4 has to stay.
    state.nextNonce = state.nonce;
    BuildDigestAuthorization(state, "u", "p", "GET", "/", "c");
    EXPECT_EQ(state.nc, 4u);
    EXPECT_EQ(state.nextNonce, "");
}

// Checks the form of generated client nonces, 32 lowercase hexadecimal digits, and that they do
// not repeat.
TEST(AuthDigestTest, ClientNoncesAreFreshRandomHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string cnonce = NewClientNonce();
        ASSERT_EQ(cnonce.size(), 32u);
        EXPECT_EQ(cnonce.find_first_not_of("0123456789abcdef"), std::string::npos) << cnonce;
        seen.insert(cnonce);
    }
    // The set drops duplicates, so a size of 64 means that all 64 were different.
    EXPECT_EQ(seen.size(), 64u);

    AuthenticationState state = Challenged(kRfcChallenge);
    // Without the last argument BuildDigestAuthorization makes a client nonce itself. The test can
    // find it just through state.cnonce, which must equal the one in the header.
    const std::string value = BuildDigestAuthorization(state, "u", "p", "GET", "/");
    EXPECT_EQ(state.cnonce.size(), 32u);
    EXPECT_NE(value.find("cnonce=\"" + state.cnonce + "\""), std::string::npos);
}

TEST(AuthDigestTest, LineBreakFromTheServerNeverReachesTheHeader) {
    // A challenge whose last directive is unquoted keeps whatever ends the line.
    AuthenticationState state = Challenged("Digest realm=\"r\", qop=\"auth\", nonce=abc\r\nX: y");
    // The nonce here is "abc", a line break and "X: y". Copied into the value it would start a
    // second header line, so the expected result is no value at all.
    EXPECT_EQ(BuildDigestAuthorization(state, "u", "p", "GET", "/", "c"), "");
}

}  // namespace
}  // namespace vjm
