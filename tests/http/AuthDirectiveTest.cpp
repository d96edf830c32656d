/*
 * Tests how authentication headers are read into an AuthenticationState and how Basic credentials
 * are written. GetDirectiveValue finds a directive by text search, and the tables fix what it does
 * with quotes, blanks and commas. ParseAuthenticationHeader decides the scheme and stores a
 * challenge, ParseAuthenticationInfo takes in what a server sends after a successful request, and
 * IsStale and AdvanceNonceCount work on the stored fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/HttpAuthentication.h"

namespace vjm {
namespace {

// The name is passed with its equals sign. A directive that is missing and one that is empty both
// give an empty string, so a caller cannot tell them apart.
TEST(AuthDirectiveTest, GetDirectiveValueTable) {
    const struct {
        const char* header;
        const char* name;
        const char* value;
    } cases[] = {
        {R"(Digest realm="cam", nonce="abc")", "nonce=", "abc"},
        {R"(Digest REALM="Cam One")", "realm=", "Cam One"},       // name matched in any case,
        {R"(Digest realm="Cam One")", "REALM=", "Cam One"},       // value kept as received
        {R"(Digest realm="a,b,c", nonce=x)", "realm=", "a,b,c"},  // quoted comma stays
        {"Digest stale=true, nonce=x", "stale=", "true"},         // unquoted ends at comma
        {"Digest stale=true  , nonce=x", "stale=", "true"},       // trailing blanks go
        {"Digest nonce= \t\"spaced\"", "nonce=", "spaced"},       // leading blanks and tabs
        {R"(Digest nonce="unterminated)", "nonce=", "unterminated"},
        {R"(Digest nonce=abc")", "nonce=", "abc"},  // a stray closing quote is dropped
        {R"(Digest nonce="")", "nonce=", ""},
        {"Digest nonce=", "nonce=", ""},
        {R"(Digest realm="cam")", "opaque=", ""},
        // A plain text search: "nonce=" also matches inside "cnonce=".
        {R"(Digest cnonce="c1", nonce="n1")", "nonce=", "c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDirectiveValue(c.header, c.name), c.value)
            << "header [" << c.header << "] name [" << c.name << "]";
    }
    AuthenticationState state;
    state.headerText = R"(Digest realm="held")";
    // The overload for a state searches headerText, so it works on whichever header was stored
    // last.
    EXPECT_EQ(GetDirectiveValue(state, "realm="), "held");
}

// The scheme name counts only when realm is the first directive. A Digest challenge that begins
// with its nonce is therefore kAuthSchemeNone, and its realm is not stored.
TEST(AuthDirectiveTest, RecognisesSchemeOnlyWithRealmRightAfterIt) {
    const struct {
        const char* challenge;
        int scheme;
        const char* realm;
    } cases[] = {
        {R"(Digest realm="cam", nonce="n", qop="auth")", kAuthSchemeDigest, "cam"},
        {R"(DIGEST REALM="cam", nonce="n")", kAuthSchemeDigest, "cam"},
        {R"(Basic realm="cam")", kAuthSchemeBasic, "cam"},
        {R"(basic realm=cam)", kAuthSchemeBasic, "cam"},
        {R"(Digest nonce="n", realm="cam")", kAuthSchemeNone, ""},
        {R"(Basic charset="UTF-8", realm="cam")", kAuthSchemeNone, ""},
        {R"(Negotiate)", kAuthSchemeNone, ""},
        {"", kAuthSchemeNone, ""},
    };
    for (const auto& c : cases) {
        // A new state for each row, so an empty realm shows that nothing was stored.
        AuthenticationState state;
        EXPECT_EQ(ParseAuthenticationHeader(state, c.challenge), c.scheme) << c.challenge;
        EXPECT_EQ(state.realm, c.realm) << c.challenge;
        // The text is kept even when the scheme is not recognised.
        EXPECT_EQ(state.headerText, c.challenge);
    }
}

TEST(AuthDirectiveTest, DigestChallengeFillsTheState) {
    AuthenticationState state;
    // Any value other than 0 will do; it shows below that parsing leaves the count alone.
    state.nc = 7;
    ASSERT_EQ(ParseAuthenticationHeader(
                  state, R"(Digest realm="cam, north", qop="auth,auth-int", nonce="n1", )"
                         R"(opaque="o1", stale=FALSE, algorithm=MD5)"),
              kAuthSchemeDigest);
    EXPECT_EQ(state.realm, "cam, north");
    EXPECT_EQ(state.nonce, "n1");
    // The offers are stored as one string, as received; choosing among them is left to
    // BuildDigestAuthorization.
    EXPECT_EQ(state.qop, "auth,auth-int");
    EXPECT_EQ(state.opaque, "o1");
    // Kept in the server's letter case, which is why IsStale has to compare without regard to
    // case.
    EXPECT_EQ(state.stale, "FALSE");
    EXPECT_EQ(state.nc, 7u);  // the count is the client's to advance

    // A Basic challenge replaces only the header text and the realm.
    EXPECT_EQ(ParseAuthenticationHeader(state, R"(Basic realm="other")"), kAuthSchemeBasic);
    EXPECT_EQ(state.realm, "other");
    EXPECT_EQ(state.nonce, "n1");
    EXPECT_EQ(state.opaque, "o1");
}

// A missing nonce must clear the previous one. Otherwise the client would answer the new challenge
// with a nonce that belongs to an older one.
TEST(AuthDirectiveTest, DigestChallengeWithoutNonceIsStillDigest) {
    AuthenticationState state;
    state.nonce = "old";
    EXPECT_EQ(ParseAuthenticationHeader(state, R"(Digest realm="cam", qop="auth")"),
              kAuthSchemeDigest);
    EXPECT_EQ(state.nonce, "");
}

// The whole word has to be "true": "truex" is not stale, and neither are "yes" or "1". The quoted
// form works because the quotes are removed when the directive is read.
TEST(AuthDirectiveTest, StaleInAnyLetterCase) {
    const struct {
        const char* stale;
        bool isStale;
    } cases[] = {{"true", true},     {"TRUE", true},   {"True", true},
                 {"\"true\"", true}, {"false", false}, {"yes", false},
                 {"1", false},       {"truex", false}, {"", false}};
    for (const auto& c : cases) {
        AuthenticationState state;
        ParseAuthenticationHeader(
            state, std::string(R"(Digest realm="cam", nonce="n", stale=)") + c.stale);
        EXPECT_EQ(IsStale(state), c.isStale) << "stale=" << c.stale;
    }
}

// The count goes from 0 to 1 to 2; with stale set the next call gives 1 instead of 3.
TEST(AuthDirectiveTest, AdvanceNonceCountCountsOnOrRestartsWhenStale) {
    AuthenticationState state;
    AdvanceNonceCount(state);
    AdvanceNonceCount(state);
    EXPECT_EQ(state.nc, 2u);
    state.stale = "True";
    AdvanceNonceCount(state);
    EXPECT_EQ(state.nc, 1u);
}

// The header contains "nonce=" inside both cnonce and nextnonce, so a plain search for the nonce
// would pick up "c". The stored nonce must stay n1.
TEST(AuthDirectiveTest, AuthenticationInfoTakesQopAndNextNonceOnly) {
    AuthenticationState state;
    ParseAuthenticationHeader(state, R"(Digest realm="cam", nonce="n1", qop="auth", opaque="o")");
    ParseAuthenticationInfo(state, R"(QOP=auth, rspauth="ab12", cnonce="c", nc=00000001, )"
                                   R"(nextnonce="n2")");
    EXPECT_EQ(state.qop, "auth");
    EXPECT_EQ(state.nextNonce, "n2");
    EXPECT_EQ(state.nonce, "n1");
    EXPECT_EQ(state.realm, "cam");
    EXPECT_EQ(state.opaque, "o");
    // The info header replaces the challenge as the stored text, so later searches on the state
    // see this one.
    EXPECT_EQ(state.headerText.substr(0, 8), "QOP=auth");
}

// The limit applies to user name, colon and password together, and going over it gives an empty
// string instead of a cut-off value.
TEST(AuthDirectiveTest, BasicCredentialsUpToNinetyThreeBytes) {
    EXPECT_EQ(BuildBasicAuthorization("Aladdin", "open sesame"),
              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // Empty credentials still encode the colon.
    EXPECT_EQ(BuildBasicAuthorization("", ""), "Basic Og==");

    const std::string user = "operator";
    const std::string fits(93 - user.size() - 1, 'p');  // "operator:" + 84 = 93 bytes
    const std::string value = BuildBasicAuthorization(user, fits);
    // Base64 turns 3 bytes into 4 characters, so 93 bytes give 31 groups or 124 characters, after
    // the 6 of "Basic ".
    ASSERT_EQ(value.size(), 6u + 124u);
    EXPECT_EQ(value.substr(0, 6), "Basic ");
    // One more byte makes 94, which is refused.
    EXPECT_EQ(BuildBasicAuthorization(user, fits + "p"), "");
    // Multi-byte UTF-8 counts in bytes: 46 two-byte letters + ":" = 93 bytes.
    std::string wide;
    // 46 letters of two bytes each make 92, and the colon brings the total to exactly 93.
    for (int i = 0; i < 46; ++i) wide += "\xc3\xa9";
    EXPECT_FALSE(BuildBasicAuthorization(wide, "").empty());
    EXPECT_EQ(BuildBasicAuthorization(wide, "x"), "");
}

}  // namespace
}  // namespace vjm
