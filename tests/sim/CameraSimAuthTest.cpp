/*
 * Checks the simulator's basic and digest authentication over real HTTP, with the project's own
 * authentication helpers playing the client. In a digest round, a request without credentials
 * draws a 401 challenge, Answer turns it into a header, and a second request carries that header.
 * myAuth keeps the nonce and its count from one round to the next, so the order of calls within a
 * test matters. Time comes from a variable the tests move, so a nonce ages only when they say so.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "camera/CameraSimulator.h"
#include "http/HttpAuthentication.h"

namespace vjm {
namespace {

constexpr char kUser[] = "operator";
constexpr char kPassword[] = "pan-tilt-zoom";
constexpr char kTarget[] = "/axis-cgi/com/ptz.cgi?continuouspantiltmove=10,-10";

class CameraSimAuthTest : public ::testing::Test {
  protected:
    // Overwrites the mode, credentials and clock in `options`; other settings, such as the nonce
    // lifetime, pass through. The client is made last because it needs the port of the started
    // camera.
    void Start(CameraAuth auth, CameraSimulatorOptions options = {}) {
        options.auth = auth;
        options.user = kUser;
        options.password = kPassword;
        options.clockMs = [this] { return myNowMs.load(); };
        myCamera = std::make_unique<CameraSimulator>(std::move(options));
        ASSERT_EQ(myCamera->Start(), S_OK);
        myClient = std::make_unique<httplib::Client>("127.0.0.1", myCamera->Port());
        myClient->set_url_encode(false);  // send the target as a camera client writes it
    }
    // An empty string sends no Authorization header at all, which is how the tests draw a fresh
    // challenge.
    httplib::Result Get(const std::string& authorization, const std::string& target = kTarget) {
        httplib::Headers headers;
        if (!authorization.empty())
            headers.emplace("Authorization", authorization);
        return myClient->Get(target.c_str(), headers);
    }
    // One request the way the camera's client answers a challenge: take the
    // challenge, count on (or restart when stale), answer it.
    std::string Answer(const httplib::Result& challenged, const std::string& target = kTarget) {
        EXPECT_EQ(challenged->status, 401);
        EXPECT_EQ(
            ParseAuthenticationHeader(myAuth, challenged->get_header_value("WWW-Authenticate")),
            kAuthSchemeDigest);
        // Has to come after parsing, which decides whether the count goes on or restarts at 1, and
        // before building, because the count is part of the digest.
        AdvanceNonceCount(myAuth);
        return BuildDigestAuthorization(myAuth, kUser, kPassword, "GET", target);
    }
    // Makes two requests, the challenged one and the answer, so each call adds two camera records.
    // Authentication-Info is read back because it can announce the next nonce. Returns -1 when the
    // answer got no response.
    int DigestRequest() {
        const auto res = Get(Answer(Get("")));
        if (res && res->has_header("Authentication-Info")) {
            ParseAuthenticationInfo(myAuth, res->get_header_value("Authentication-Info"));
        }
        return res ? res->status : -1;
    }

    // Atomic because the simulator reads it through the clock callback while the test may be
    // moving it.
    std::atomic<std::int64_t> myNowMs{0};
    std::unique_ptr<CameraSimulator> myCamera;
    std::unique_ptr<httplib::Client> myClient;
    AuthenticationState myAuth;
};

TEST_F(CameraSimAuthTest, BasicAcceptsTheRightCredentialsOnly) {
    Start(CameraAuth::kBasic);
    const auto challenged = Get("");
    ASSERT_TRUE(challenged);
    EXPECT_EQ(challenged->status, 401);
    EXPECT_EQ(challenged->get_header_value("WWW-Authenticate"), R"(Basic realm="VJM Camera")");

    EXPECT_EQ(Get(BuildBasicAuthorization(kUser, kPassword))->status, 204);
    EXPECT_EQ(Get(BuildBasicAuthorization(kUser, "wrong"))->status, 401);
    EXPECT_EQ(Get(BuildBasicAuthorization("", ""))->status, 401);
    // Credentials that cannot be decoded or have no colon are malformed and get 400. Well-formed
    // but wrong ones, or another scheme, get 401.
    EXPECT_EQ(Get("Basic !!!!")->status, 400);
    EXPECT_EQ(Get("Basic bm9jb2xvbg==")->status, 400);  // "nocolon"
    EXPECT_EQ(Get(R"(Digest username="operator")")->status, 401);

    const auto records = myCamera->Requests();
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].auth, "rejected");
    EXPECT_EQ(records[1].auth, "basic");
    EXPECT_EQ(records[1].status, 204);
    EXPECT_EQ(records[2].auth, "rejected");
    EXPECT_EQ(records[4].status, 400);
    // The pan speed comes from the single request answered with 204.
    EXPECT_EQ(myCamera->State().panSpeed, 10);
}

TEST_F(CameraSimAuthTest, DigestExchangeCountsOnAndRefusesAReplay) {
    Start(CameraAuth::kDigest);
    const auto challenged = Get("");
    ASSERT_TRUE(challenged);
    const std::string challenge = challenged->get_header_value("WWW-Authenticate");
    // rfind with position 0 matches only at the start, so this checks the prefix.
    EXPECT_EQ(challenge.rfind(R"(Digest realm="VJM Camera", qop="auth", nonce=")", 0), 0u)
        << challenge;
    EXPECT_NE(challenge.find("opaque="), std::string::npos);
    EXPECT_NE(challenge.find("algorithm=MD5"), std::string::npos);

    // Kept so that the identical header can be sent again later as a replay.
    const std::string first = Answer(challenged);
    const auto accepted = Get(first);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 204);
    EXPECT_NE(accepted->get_header_value("Authentication-Info").find("rspauth="),
              std::string::npos);

    EXPECT_EQ(DigestRequest(), 204);  // the next challenge's nonce, nc 2
    EXPECT_EQ(myAuth.nc, 2u);
    EXPECT_EQ(Get(first)->status, 401);  // nc 1 again under the first nonce

    // Another client starts at nc 1 under a nonce of its own.
    AuthenticationState other;
    // Parsed straight into `other` because Answer would write to myAuth and mix the two clients'
    // counts.
    ParseAuthenticationHeader(other, Get("")->get_header_value("WWW-Authenticate"));
    AdvanceNonceCount(other);
    EXPECT_EQ(Get(BuildDigestAuthorization(other, kUser, kPassword, "GET", kTarget))->status, 204);

    const auto records = myCamera->Requests();
    // In order: the challenge, the first answer, the two requests of DigestRequest, the replay,
    // then the other client's challenge and answer. That puts the replay at index 4.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].auth, "rejected");
    EXPECT_EQ(records[1].auth, "digest");
    EXPECT_EQ(records[3].auth, "digest");
    EXPECT_EQ(records[4].auth, "rejected");
    EXPECT_EQ(records[4].status, 401);
}

TEST_F(CameraSimAuthTest, DigestRefusesWrongOrMalformedCredentials) {
    Start(CameraAuth::kDigest);
    const auto challenged = Get("");
    ParseAuthenticationHeader(myAuth, challenged->get_header_value("WWW-Authenticate"));
    // Advances the count on each call, so a refusal comes from the defect under test and not from
    // a repeated count.
    auto build = [&](const char* password, const char* uri) {
        AdvanceNonceCount(myAuth);
        return BuildDigestAuthorization(myAuth, kUser, password, "GET", uri);
    };
    EXPECT_EQ(Get(build("wrong", kTarget))->status, 401);
    EXPECT_EQ(Get(build(kPassword, "/other"))->status, 400);  // uri of another request
    // A copy, so that dropping the qop does not spoil myAuth, which the final request still needs.
    AuthenticationState noQop = myAuth;
    noQop.qop.clear();
    EXPECT_EQ(Get(BuildDigestAuthorization(noQop, kUser, kPassword, "GET", kTarget))->status, 401);
    // The quote after "operator" is missing, so the header cannot be split into fields and gets
    // 400 rather than 401.
    EXPECT_EQ(Get(R"(Digest username="operator, realm="VJM Camera")")->status, 400);
    EXPECT_EQ(Get(R"(Digest username="operator")")->status, 400);  // incomplete
    EXPECT_EQ(Get("Digest")->status, 400);
    // A response that is right but under another nonce the camera never issued.
    AuthenticationState foreign = myAuth;
    foreign.nonce = "0123456789abcdef";
    EXPECT_EQ(Get(BuildDigestAuthorization(foreign, kUser, kPassword, "GET", kTarget))->status,
              401);
    // After all that, the right answer still works.
    EXPECT_EQ(Get(build(kPassword, kTarget))->status, 204);
    for (const auto& record : myCamera->Requests()) {
        EXPECT_EQ(record.auth, record.status == 204 ? "digest" : "rejected") << record.status;
    }
}

TEST_F(CameraSimAuthTest, ExpiredNonceIsStaleAndTheNextAnswerStartsAtOne) {
    CameraSimulatorOptions options;
    options.nonceLifetimeMs = 1000;
    Start(CameraAuth::kDigest, options);
    EXPECT_EQ(DigestRequest(), 204);
    const std::string oldNonce = myAuth.nonce;
    // The nonce is now exactly as old as its lifetime of 1000 ms, which already counts as expired.
    myNowMs += 1000;

    // The client answers the next request with the old nonce, counting on.
    myAuth.nc += 1;
    const auto stale = Get(BuildDigestAuthorization(myAuth, kUser, kPassword, "GET", kTarget));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 401);
    EXPECT_NE(stale->get_header_value("WWW-Authenticate").find("stale=true"), std::string::npos);

    // Parsing the stale challenge replaces the nonce, so the count restarts at 1 instead of going
    // on to 3.
    const std::string fresh = Answer(stale);
    EXPECT_TRUE(IsStale(myAuth));
    EXPECT_EQ(myAuth.nc, 1u);
    EXPECT_NE(myAuth.nonce, oldNonce);
    EXPECT_EQ(Get(fresh)->status, 204);
}

TEST_F(CameraSimAuthTest, NextNonceIsTakenOverWithCountOne) {
    CameraSimulatorOptions options;
    // Every second accepted answer announces a next nonce, so the first round leaves nextNonce
    // empty and the second fills it.
    options.nextNonceEvery = 2;
    Start(CameraAuth::kDigest, options);
    EXPECT_EQ(DigestRequest(), 204);
    EXPECT_TRUE(myAuth.nextNonce.empty());
    EXPECT_EQ(DigestRequest(), 204);
    ASSERT_FALSE(myAuth.nextNonce.empty());
    const std::string announced = myAuth.nextNonce;

    const auto challenged = Get("");
    // The new challenge carries a different nonce. If myAuth ends up with the announced one, it
    // can only have come from nextNonce.
    EXPECT_EQ(challenged->get_header_value("WWW-Authenticate").find(announced), std::string::npos);
    const auto res = Get(Answer(challenged));
    EXPECT_EQ(myAuth.nonce, announced);
    EXPECT_EQ(myAuth.nc, 1u);
    EXPECT_EQ(res->status, 204);
    // Counting goes on under the challenge's nonce.
    EXPECT_EQ(DigestRequest(), 204);
    EXPECT_EQ(myAuth.nc, 2u);
}

TEST_F(CameraSimAuthTest, StaleEveryNthAnswerIsAnsweredAgainAtCountOne) {
    CameraSimulatorOptions options;
    // Refuses every second digest answer as stale although the clock stands still.
    options.staleEvery = 2;
    Start(CameraAuth::kDigest, options);
    EXPECT_EQ(DigestRequest(), 204);
    // Spelled out instead of calling DigestRequest because the refused response itself is needed
    // for the next answer.
    const auto stale = Get(Answer(Get("")));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 401);
    const std::string answer = Answer(stale);
    EXPECT_TRUE(IsStale(myAuth));
    EXPECT_EQ(myAuth.nc, 1u);
    // The third digest answer, so the every-second rule lets it through.
    EXPECT_EQ(Get(answer)->status, 204);
}

}  // namespace
}  // namespace vjm
