// HttpClient against real peers started by the tests: Apache httpd with Basic and
// Digest, tinyproxy with BasicAuth, and TLS servers with certificates made here.
// Each peer starts once per suite; a suite whose peer cannot start is skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <thread>

#include "http/HttpClient.h"
#include "peers/Peers.h"

namespace vjm {
namespace {

using testing::HasSubstr;
using testpeers::LogCapture;

// Runs HttpClient against one Apache server shared by the tests of this suite. The suite functions
// are static, so the server and the start error live in static members. A null apache pointer is
// the sign that the start failed, and problem then holds the reason for SetUp to report.
class ApacheTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        apache = new testpeers::ApachePeer();
        problem = new std::string();
        if (!apache->Start(problem)) {
            // Deleting and clearing the pointer here lets SetUp test it, and the delete in
            // TearDownTestSuite then does nothing.
            delete apache;
            apache = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete apache;
        delete problem;
    }
    // Whether a missing server is a failure or a skip depends on PeersRequired(). In both cases
    // GoogleTest does not run the test body, so tests can use apache without a check.
    void SetUp() override {
        if (!apache && testpeers::PeersRequired())
            FAIL() << "Apache httpd could not be started: " << *problem;
        if (!apache)
            GTEST_SKIP() << "Apache httpd could not be started: " << *problem;
    }
    // Sets the two switches that decide who answers a challenge, then the credentials. It returns
    // the client it was given, not a copy.
    static HttpClient& Configure(HttpClient& client, bool own, bool enforce, const char* password) {
        client.SetProperty("internal_auth", Variant::FromBool(own));
        client.SetProperty("enforce_digest_auth", Variant::FromBool(enforce));
        client.SetStreamUserName(testpeers::ApachePeer::kUser);
        client.SetStreamPassword(password);
        client.SetProxy("", "", "");  // direct, whatever the environment says
        client.SetConnectionTimeout(5000);
        return client;
    }

    static testpeers::ApachePeer* apache;
    static std::string* problem;
};

testpeers::ApachePeer* ApacheTest::apache = nullptr;
std::string* ApacheTest::problem = nullptr;

// Runs the combinations of the two switches against Digest, Basic and open paths, with right and
// wrong passwords.
TEST_F(ApacheTest, OwnAndPlatformAuthentication) {
    const char* right = testpeers::ApachePeer::kPassword;
    struct Case {
        const char* path;
        bool own, enforce;
        const char* password;
        HRESULT result;
    };
    // With enforce set, a Basic challenge gives HTTPCLIENT_E_DIGEST_REQUIRED even though the
    // password is right. The open path succeeds with both switches on, because enforcing matters
    // only once the server asks for credentials.
    const Case cases[] = {
        {"/digest/ptz?continuouspantiltmove=10,0", true, false, right, S_OK},
        {"/digest/ptz", false, true, right, S_OK},   // enforce: own Digest on plain HTTP
        {"/digest/ptz", false, false, right, S_OK},  // libcurl's Digest
        {"/basic/ptz", true, false, right, S_OK},
        {"/basic/ptz", false, false, right, S_OK},
        {"/basic/ptz", false, true, right, HTTPCLIENT_E_DIGEST_REQUIRED},
        {"/digest/ptz", true, false, "wrong", E_ACCESSDENIED},
        {"/digest/ptz", false, false, "wrong", E_ACCESSDENIED},
        {"/basic/ptz", true, false, "wrong", E_ACCESSDENIED},
        {"/open/ptz", true, true, right, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.own ? " own" : "") + (c.enforce ? " enforce" : "") +
                     " " + c.password);
        // A new client for each row, so that no nonce or other authentication state from an
        // earlier row can help a later one.
        HttpClient client;
        Configure(client, c.own, c.enforce, c.password);
        std::uint32_t status = 0;
        std::string errorText;
        EXPECT_EQ(client.OpenURL(apache->Url(c.path), &status, &errorText, nullptr, false, nullptr),
                  c.result);
        // A refusal still has to pass the HTTP status and a text out to the caller beside the
        // error code.
        if (c.result == E_ACCESSDENIED) {
            EXPECT_EQ(status, 401u);
            EXPECT_EQ(errorText, "HTTP error code: 401");
        }
    }
}

TEST_F(ApacheTest, OwnDigestGoesOnWithTheNextNonce) {
    // Every answer carries a nextnonce; each request takes it up with nc 1.
    HttpClient client;
    // One client serves all four requests, because the nonce handed over by one answer must still
    // be known at the next.
    Configure(client, true, false, testpeers::ApachePeer::kPassword);
    for (int i = 0; i < 4; ++i) {
        std::uint32_t status = 0;
        // Stops at the first failure, since the later requests build on the nonce from this one.
        ASSERT_EQ(
            client.OpenURL(apache->Url("/digest/ptz"), &status, nullptr, nullptr, false, nullptr),
            S_OK)
            << "request " << i;
    }
}

// Lets a nonce run out between two requests and expects the caller not to notice.
TEST_F(ApacheTest, ExpiredNonceIsStaleAndAnsweredAgain) {
    HttpClient client;
    Configure(client, true, false, testpeers::ApachePeer::kPassword);
    std::uint32_t status = 0;
    ASSERT_EQ(client.OpenURL(apache->Url("/digest/ptz"), &status, nullptr, nullptr, false, nullptr),
              S_OK);
    // The next request offers the nextnonce it was given; let it expire on the server.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(testpeers::ApachePeer::kNonceLifetimeSeconds * 1000 + 500));
    // The server rejects the old nonce and sends a new challenge. The client has to answer that
    // within the same OpenURL call, so the result is S_OK and not E_ACCESSDENIED.
    EXPECT_EQ(client.OpenURL(apache->Url("/digest/ptz"), &status, nullptr, nullptr, false, nullptr),
              S_OK);
    // Proves that the nonce really expired. Without this check the test would also pass if the
    // server had still accepted it.
    EXPECT_THAT(apache->ErrorLog(), HasSubstr("nonce expired"));
}

// Needs two servers: tinyproxy, which asks for credentials, and a loopback server behind it as the
// target. The target answers without asking for any, so refusals in these tests come from the
// proxy.
class TinyproxyTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        proxy = new testpeers::TinyproxyPeer();
        problem = new std::string();
        if (!proxy->Start(problem)) {
            delete proxy;
            proxy = nullptr;
        }
        target = new testpeers::LoopbackServer();
        target->Http().Get("/ptz", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        if (!target->Start())
            *problem = "the target server could not be started";
    }
    static void TearDownTestSuite() {
        delete proxy;
        delete target;
        delete problem;
    }
    // Tests the proxy pointer, which SetUpTestSuite clears when tinyproxy does not start.
    void SetUp() override {
        if (!proxy && testpeers::PeersRequired())
            FAIL() << "tinyproxy could not be started: " << *problem;
        if (!proxy)
            GTEST_SKIP() << "tinyproxy could not be started: " << *problem;
    }

    static testpeers::TinyproxyPeer* proxy;
    static testpeers::LoopbackServer* target;
    static std::string* problem;
};

testpeers::TinyproxyPeer* TinyproxyTest::proxy = nullptr;
testpeers::LoopbackServer* TinyproxyTest::target = nullptr;
std::string* TinyproxyTest::problem = nullptr;

// Runs the proxy's 407 through both ways of answering it, and checks the status handed to the
// caller along with the result.
TEST_F(TinyproxyTest, ProxyCredentialsAnswerThe407) {
    const char* user = testpeers::TinyproxyPeer::kUser;
    const char* right = testpeers::TinyproxyPeer::kPassword;
    struct Case {
        const char* user;
        const char* password;
        bool own;
        HRESULT result;
        std::uint32_t status;
    };
    // With no proxy credentials the 407 reaches the caller as E_FAIL, whereas a 401 becomes
    // E_ACCESSDENIED. The result is the same with and without internal_auth.
    const Case cases[] = {
        {user, right, false, S_OK, 200},  // libcurl answers the 407
        {user, right, true, S_OK, 200},   // own Proxy-Authorization
        {"", "", false, E_FAIL, 407},
        {"", "", true, E_FAIL, 407},
        // tinyproxy refuses wrong credentials with a 401 rather than another 407.
        {user, "wrong", false, E_ACCESSDENIED, 401},
        {user, "wrong", true, E_ACCESSDENIED, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + (c.own ? " own" : ""));
        HttpClient client;
        client.SetProperty("internal_auth", Variant::FromBool(c.own));
        // These are meant for the target and differ from the proxy's. If the client sent them to
        // the proxy by mistake, the first two rows would fail.
        client.SetStreamUserName("camuser");
        client.SetStreamPassword("campass");
        client.SetProxy(proxy->Address(), c.user, c.password);
        client.SetConnectionTimeout(5000);
        std::uint32_t status = 0;
        std::string errorText;
        EXPECT_EQ(client.OpenURL(target->Url("/ptz"), &status, &errorText, nullptr, false, nullptr),
                  c.result);
        EXPECT_EQ(status, c.status);
    }
}

// Starts one TLS server for each kind of certificate. Here the text in problem, not a null
// pointer, tells SetUp whether the suite can run, so a failed step of the setup has to leave a
// text there.
class TlsTest : public testing::Test {
  protected:
    // The values are indexes into servers, and kServerCount, being last, gives the size of the
    // array. A new kind goes before it and needs its entry in pairs at the same position.
    enum Server { kValid, kExpired, kWrongName, kSelfSigned, kServerCount };

    static void SetUpTestSuite() {
        dir = new testpeers::TempDir();
        files = new testpeers::CertificateFiles();
        problem = new std::string();
        if (!testpeers::MakeCertificates(*dir, files, problem))
            return;
        // Certificate and key, in the order of the enum, because the loop below goes by index.
        const std::pair<std::string, std::string> pairs[kServerCount] = {
            {files->valid, files->validKey},
            {files->expired, files->expiredKey},
            {files->wrongName, files->wrongNameKey},
            {files->selfSigned, files->selfSignedKey},
        };
        for (int i = 0; i < kServerCount; ++i) {
            servers[i] = new testpeers::LoopbackServer(pairs[i].first, pairs[i].second);
            servers[i]->Http().Get("/ptz",
                                   [](const httplib::Request&, httplib::Response& response) {
                                       response.set_content("ok", "text/plain");
                                   });
            // A server that fails to start does not end the loop; its message is enough to keep
            // the tests from running.
            if (!servers[i]->Start())
                *problem = "a TLS server could not be started";
        }
    }
    static void TearDownTestSuite() {
        // The reference to the pointer is needed for the null to reach the array. Servers go
        // first, before the folder made for the certificates is deleted.
        for (auto*& server : servers) {
            delete server;
            server = nullptr;
        }
        delete files;
        delete dir;
        delete problem;
    }
    void SetUp() override {
        if (!problem->empty() && testpeers::PeersRequired())
            FAIL() << *problem;
        if (!problem->empty())
            GTEST_SKIP() << *problem;
    }

    static testpeers::TempDir* dir;
    static testpeers::CertificateFiles* files;
    static std::string* problem;
    static testpeers::LoopbackServer* servers[kServerCount];
};

testpeers::TempDir* TlsTest::dir = nullptr;
testpeers::CertificateFiles* TlsTest::files = nullptr;
std::string* TlsTest::problem = nullptr;
testpeers::LoopbackServer* TlsTest::servers[kServerCount] = {};

// Each row opens the same path on one of the servers with one setting of the flags, then checks
// the result, the log and the text for the user.
TEST_F(TlsTest, CertificateProblemsFollowTheFlags) {
    struct Case {
        Server server;
        bool allowUntrusted, suppressAlert, rejectInvalidAttributes;
        HRESULT result;
        // Also the key into errorTexts; it is empty where the request succeeds.
        const char* logEntry;
    };
    // An untrusted issuer and wrong attributes are judged separately. allowUntrusted lets the
    // self-signed certificate through even with rejectInvalidAttributes set, while an expired date
    // or a wrong name is refused just when that flag is set. suppressAlert changes neither the
    // result nor the log entry.
    const Case cases[] = {
        {kValid, false, false, true, S_OK, ""},
        {kSelfSigned, false, false, false, HTTPCLIENT_E_UNTRUSTED_CA, "e=12045"},
        {kSelfSigned, false, true, false, HTTPCLIENT_E_UNTRUSTED_CA, "e=12045"},
        {kSelfSigned, true, false, true, S_OK, ""},
        {kExpired, false, false, false, S_OK, ""},
        {kExpired, false, false, true, HTTPCLIENT_E_SEND_FAILED, "e=12037"},
        {kWrongName, false, false, false, S_OK, ""},
        {kWrongName, false, false, true, HTTPCLIENT_E_SEND_FAILED, "e=12038"},
    };
    // What a refused certificate tells the user, by the error number logged.
    const std::map<std::string, std::string> errorTexts = {
        {"e=12045", "The server certificate is not trusted (12045)"},
        {"e=12037", "The server certificate has expired or is not yet valid (12037)"},
        {"e=12038", "The server certificate does not match the host name (12038)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The reference points into the array, so subtracting its start gives the row number,
        // counted from 0.
        SCOPED_TRACE("row " + std::to_string(&c - cases));
        // Created before the request so that the entry written during it is captured.
        LogCapture log;
        // The constructor takes suppressAlert before allowUntrusted, the other way round than the
        // fields of Case, so the two are easy to swap.
        HttpClient client(false, c.suppressAlert, c.allowUntrusted, c.rejectInvalidAttributes);
        // The authority set here does not help the self-signed server, which is still refused
        // unless allowUntrusted is set.
        client.SetTrustedCertificateFile(files->authority);
        client.SetConnectionTimeout(5000);
        std::uint32_t status = 0;
        std::string errorText;
        EXPECT_EQ(client.OpenURL(servers[c.server]->Url("/ptz"), &status, &errorText, nullptr,
                                 false, nullptr),
                  c.result);
        if (*c.logEntry) {
            EXPECT_THAT(log.Text(), HasSubstr(c.logEntry));
        }
        // at() throws for an unknown key, so a row with a new log entry also needs its text in the
        // map. Successful rows find the empty entry and expect no text.
        EXPECT_EQ(errorText, errorTexts.at(c.logEntry));
    }
}

// Sends two requests to the expired server with one client and tightens the flag between them.
TEST_F(TlsTest, StrictRequestDoesNotInheritARelaxedConnection) {
    HttpClient client;  // date and name errors are ignored while the flag is clear
    client.SetTrustedCertificateFile(files->authority);
    std::uint32_t status = 0;
    const std::string url = servers[kExpired]->Url("/ptz");
    // Has to succeed for the test to mean anything: it is the request that could leave an open
    // connection behind.
    ASSERT_EQ(client.OpenURL(url, &status, nullptr, nullptr, false, nullptr), S_OK);
    client.SetProperty("reject_invalid_certificates_attributes", Variant::FromBool(true));
    // Same client and same URL, so a connection kept from the first request would be a candidate
    // for reuse. The certificate must be judged again under the new setting, and the request
    // refused.
    EXPECT_EQ(client.OpenURL(url, &status, nullptr, nullptr, false, nullptr),
              HTTPCLIENT_E_SEND_FAILED);
}

}  // namespace
}  // namespace vjm
