// HttpClient against in-process servers: plain requests, body reading, time-outs,
// Close from another thread, error texts, answers cut short, and the send loop
// against scripted challenges.
#include "http/HttpClient.h"

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "http/Base64.h"
#include "http/PageTitle.h"
#include "http/UrlForLog.h"
#include "peers/Peers.h"

// Name lookups of kSlowHost hang until the test lets them go, like a resolver that
// never answers; every other name goes to the C library. libcurl resolves on a
// thread of its own, which is the one that blocks here.
namespace {

constexpr char kSlowHost[] = "slow-lookup.invalid";

struct SlowLookup {
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0, left = 0;
    bool released = false;

    // Starts over; no lookup may be inside.
    void Rearm() {
        std::lock_guard<std::mutex> hold(lock);
        entered = left = 0;
        released = false;
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return entered > 0; });
    }
    void ReleaseAndWaitLeft() {
        std::unique_lock<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
        changed.wait(hold, [this] { return left == entered; });
    }
};

// Never destroyed: a lookup thread libcurl left behind may still use it at exit.
SlowLookup& TheSlowLookup() {
    static SlowLookup* lookup = new SlowLookup();
    return *lookup;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) noexcept {
    if (node && std::strcmp(node, kSlowHost) == 0) {
        SlowLookup& lookup = TheSlowLookup();
        std::unique_lock<std::mutex> hold(lookup.lock);
        ++lookup.entered;
        lookup.changed.notify_all();
        lookup.changed.wait(hold, [&] { return lookup.released; });
        ++lookup.left;
        lookup.changed.notify_all();
        return EAI_NONAME;
    }
    using Function = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}

namespace vjm {
namespace {

using testing::HasSubstr;
using testing::Not;
using testpeers::LogCapture;
using testpeers::LoopbackServer;

// Handlers that block until the suite ends (a peer that never answers).
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool released = false;

    void Block() {
        std::unique_lock<std::mutex> hold(lock);
        ++entered;
        changed.notify_all();
        changed.wait(hold, [this] { return released; });
    }
    void WaitEntered(int count) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return entered >= count; });
    }
    void Rearm() {
        std::lock_guard<std::mutex> hold(lock);
        entered = 0;
        released = false;
    }
    void Release() {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
};

// A server that answers from a list of prepared responses and records what it got.
struct Script {
    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    struct Request {
        std::string target, authorization, proxyAuthorization, pragma, cacheControl;
    };
    std::mutex lock;
    std::deque<Response> responses;
    Response otherwise;  // once the list is used up
    std::vector<Request> requests;

    void Reset(std::deque<Response> list, Response last) {
        std::lock_guard<std::mutex> hold(lock);
        responses = std::move(list);
        otherwise = std::move(last);
        requests.clear();
    }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> hold(lock);
        return requests;
    }
    void Serve(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(lock);
        requests.push_back({request.target, request.get_header_value("Authorization"),
                            request.get_header_value("Proxy-Authorization"),
                            request.get_header_value("Pragma"),
                            request.get_header_value("Cache-Control")});
        Response next = otherwise;
        if (!responses.empty()) {
            next = responses.front();
            responses.pop_front();
        }
        response.status = next.status;
        for (const auto& [name, value] : next.headers) response.set_header(name, value);
        response.set_content("scripted", "text/plain");
    }
};

// A raw TCP server on loopback for answers no HTTP library would give: it takes one
// connection, reads the request head, sends `head`, optionally waits until the test
// calls SendRest() and sends `rest`, then ends the connection with a FIN or, with
// `reset`, an RST.
class RawServer {
  public:
    struct Reply {
        std::string head;
        bool reset = false;
        bool holdRest = false;
        std::string rest;
    };

    explicit RawServer(Reply reply) : myReply(std::move(reply)) {
        myListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(myListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(myListener, 1) != 0 ||
            getsockname(myListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        myPort = ntohs(address.sin_port);
        myThread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        SendRest();
        shutdown(myListener, SHUT_RDWR);  // ends an accept that never got a client
        if (myThread.joinable())
            myThread.join();
        close(myListener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(myPort) + "/ptz"; }
    void SendRest() {
        std::lock_guard<std::mutex> hold(myLock);
        myRestAllowed = true;
        myChanged.notify_all();
    }

  private:
    void Serve() {
        const int connection = accept(myListener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        send(connection, myReply.head.data(), myReply.head.size(), MSG_NOSIGNAL);
        if (myReply.holdRest) {
            std::unique_lock<std::mutex> hold(myLock);
            myChanged.wait(hold, [this] { return myRestAllowed; });
        }
        send(connection, myReply.rest.data(), myReply.rest.size(), MSG_NOSIGNAL);
        if (myReply.reset) {
            const linger abort{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        close(connection);
    }

    Reply myReply;
    int myListener = -1;
    int myPort = 0;
    std::mutex myLock;
    std::condition_variable myChanged;
    bool myRestAllowed = false;  // myLock
    std::thread myThread;
};

// A client whose next OpenURL is closed from another thread after it has closed the
// previous request and before it prepares the new one.
class CloseWhileSettingUp : public HttpClient {
  protected:
    void BeforeRequestPrepared() override {
        if (myCloseDone)
            return;
        myCloseDone = true;
        std::thread([this] { Close(false); }).join();
    }

  private:
    bool myCloseDone = false;
};

std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

const std::string kLargeBody = Body(100000);

class HttpClientTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        gate.Rearm();
        server = new LoopbackServer();
        auto& http = server->Http();
        http.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        http.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kLargeBody, "application/octet-stream");
        });
        http.Get("/titled", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html><head><TITLE>Not Found</TITLE></head><body>x</body>",
                                 "text/html");
        });
        http.Get("/untitled", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("nothing here", "text/plain");
        });
        http.Get("/hang", [](const httplib::Request&, httplib::Response& response) {
            gate.Block();
            response.set_content("late", "text/plain");
        });
        http.Get("/stall", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain",
                                                  [](size_t, httplib::DataSink& sink) {
                                                      sink.write("first", 5);
                                                      gate.Block();
                                                      sink.done();
                                                      return true;
                                                  });
        });
        ASSERT_TRUE(server->Start());

        scripted = new LoopbackServer();
        scripted->Http().Get(".*",
                             [](const httplib::Request& request, httplib::Response& response) {
                                 script.Serve(request, response);
                             });
        ASSERT_TRUE(scripted->Start());
    }
    static void TearDownTestSuite() {
        gate.Release();
        delete server;
        delete scripted;
    }

    static LoopbackServer* server;
    static LoopbackServer* scripted;
    static Gate gate;
    static Script script;
};

LoopbackServer* HttpClientTest::server = nullptr;
LoopbackServer* HttpClientTest::scripted = nullptr;
Gate HttpClientTest::gate;
Script HttpClientTest::script;

std::string ReadAll(HttpClient& client, std::uint32_t chunk) {
    std::string body;
    std::vector<char> buffer(chunk);
    for (;;) {
        std::uint32_t count = 0;
        if (Failed(client.GetDataChunk(chunk, buffer.data(), &count)) || count == 0)
            return body;
        body.append(buffer.data(), count);
    }
}

TEST_F(HttpClientTest, GetsBodyInChunksAndReusesTheConnection) {
    HttpClient client;
    std::uint32_t status = 0;
    ASSERT_EQ(client.OpenURL(server->Url("/large"), &status, nullptr, nullptr, false, nullptr),
              S_OK);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(ReadAll(client, 4096), kLargeBody);

    ASSERT_EQ(client.OpenURL(server->Url("/ok"), &status, nullptr, nullptr, false, nullptr), S_OK);
    EXPECT_EQ(ReadAll(client, 3), "hello");
    // The second request went over the first one's connection.
    EXPECT_EQ(client.ConnectionsOpened(), 1);
}

TEST_F(HttpClientTest, NewRequestWithoutReadingTheBodyStillWorks) {
    HttpClient client;
    std::uint32_t status = 0;
    for (const char* path : {"/large", "/ok", "/large"})
        ASSERT_EQ(client.OpenURL(server->Url(path), &status, nullptr, nullptr, false, nullptr),
                  S_OK)
            << path;
    EXPECT_EQ(ReadAll(client, 65536), kLargeBody);
}

TEST_F(HttpClientTest, ErrorTextIsThePageTitleOrTheStatus) {
    struct Case {
        const char* path;
        const char* errorText;
    };
    for (const Case& c :
         {Case{"/titled", "not found"}, Case{"/untitled", "HTTP error code: 404"}}) {
        LogCapture log;
        HttpClient client;
        std::uint32_t status = 0;
        std::string errorText;
        EXPECT_EQ(client.OpenURL(server->Url(c.path), &status, &errorText, nullptr, false, nullptr),
                  E_FAIL)
            << c.path;
        EXPECT_EQ(status, 404u);
        EXPECT_EQ(errorText, c.errorText);
        EXPECT_THAT(log.Text(), HasSubstr("Joystick:E:OpenURL - HTTP status ret = 404"));
    }
}

TEST_F(HttpClientTest, SimpleOpenUrlGivesTheStatusText) {
    HttpClient client;
    std::uint32_t status = 0;
    char text[64] = "junk";
    std::uint32_t length = sizeof text;
    EXPECT_EQ(client.OpenURL(server->Url("/untitled"), &length, text, &status), E_FAIL);
    EXPECT_EQ(status, 404u);
    EXPECT_STREQ(text, "Not Found");

    length = sizeof text;
    EXPECT_EQ(client.OpenURL(server->Url("/ok"), &length, text, &status), S_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(client.OpenURL(server->Url("/ok"), &length, nullptr, &status), E_POINTER);
}

TEST_F(HttpClientTest, QueryHttpResponseFollowsBufferRules) {
    HttpClient client;
    std::uint32_t status = 0;
    ASSERT_EQ(client.OpenURL(server->Url("/ok"), &status, nullptr, nullptr, false, nullptr), S_OK);
    char text[64];
    std::uint32_t length = sizeof text;
    ASSERT_EQ(client.QueryHTTPResponse(HTTP_QUERY_CONTENT_TYPE, &length, text), S_OK);
    EXPECT_STREQ(text, "text/plain");
    EXPECT_EQ(length, 10u);

    length = 4;
    EXPECT_EQ(client.QueryHTTPResponse(HTTP_QUERY_CONTENT_TYPE, &length, text), E_FAIL);
    EXPECT_EQ(length, 11u);  // the size needed

    std::uint32_t number = 0;
    length = sizeof number;
    ASSERT_EQ(
        client.QueryHTTPResponse(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &length, &number),
        S_OK);
    EXPECT_EQ(number, 200u);

    LogCapture log;
    length = sizeof text;
    EXPECT_EQ(client.QueryHTTPResponse(HTTP_QUERY_LOCATION, &length, text), E_FAIL);
    EXPECT_THAT(log.Text(), HasSubstr("HttpQueryInfo fail, e=12150"));
}

TEST_F(HttpClientTest, SendTimesOutWhenThePeerNeverAnswers) {
    LogCapture log;
    HttpClient client;
    ASSERT_EQ(client.SetProperty("net_timeout", Variant(300)), S_OK);
    std::uint32_t status = 0;
    std::string errorText;
    EXPECT_EQ(client.OpenURL(server->Url("/hang"), &status, &errorText, nullptr, false, nullptr),
              HTTPCLIENT_E_SEND_FAILED);
    EXPECT_EQ(status, 200u);  // never replaced
    EXPECT_EQ(errorText, "The request timed out (12002)");
    // Either the wait for the connection thread or the receive time-out ends it.
    const std::string text = log.Text();
    EXPECT_TRUE(text.find("timeout when sending request") != std::string::npos ||
                text.find("HttpSendRequest fail, e=12002") != std::string::npos)
        << text;
}

TEST_F(HttpClientTest, CloseFromAnotherThreadAbortsAHungRequest) {
    LogCapture log;
    HttpClient client;
    ASSERT_EQ(client.SetProperty("net_timeout", Variant(60000)), S_OK);
    const int before = [] {
        std::lock_guard<std::mutex> hold(gate.lock);
        return gate.entered;
    }();
    HRESULT result = S_OK;
    std::thread owner([&] {
        std::uint32_t status = 0;
        result = client.OpenURL(server->Url("/hang"), &status, nullptr, nullptr, false, nullptr);
    });
    gate.WaitEntered(before + 1);  // the request is at the server and hangs there
    EXPECT_EQ(client.Close(true), S_OK);
    owner.join();
    EXPECT_EQ(result, HTTPCLIENT_E_SEND_FAILED);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("Joystick:E:conn thread - HttpSendRequest fail, e=12030"));
    EXPECT_THAT(text, Not(HasSubstr("timeout when sending request")));
}

TEST_F(HttpClientTest, CloseWhileOpenUrlSetsUpAbortsThatRequest) {
    LogCapture log;
    CloseWhileSettingUp client;
    ASSERT_EQ(client.SetProperty("net_timeout", Variant(60000)), S_OK);
    std::uint32_t status = 0;
    std::string errorText;
    EXPECT_EQ(client.OpenURL(server->Url("/ok"), &status, &errorText, nullptr, false, nullptr),
              HTTPCLIENT_E_SEND_FAILED);
    EXPECT_EQ(errorText, "The request was aborted (12030)");
    EXPECT_THAT(log.Text(), HasSubstr("HttpSendRequest fail, e=12030"));
    // The Close was for that request only; the next one goes through.
    EXPECT_EQ(client.OpenURL(server->Url("/ok"), &status, nullptr, nullptr, false, nullptr), S_OK);
}

TEST_F(HttpClientTest, CloseDoesNotWaitForASlowNameLookup) {
    // libcurl's resolver thread hangs in the lookup until the end of the test. Taking
    // the handle out of libcurl (the next request, the end of the client) must not
    // wait for it; if it did, this test would hang instead of failing.
    TheSlowLookup().Rearm();
    LogCapture log;
    auto client = std::make_unique<HttpClient>();
    client->SetProxy("", "", "");  // look the camera's name up, whatever the environment
    ASSERT_EQ(client->SetProperty("net_timeout", Variant(60000)), S_OK);
    HRESULT result = S_OK;
    std::thread owner([&] {
        std::uint32_t status = 0;
        result = client->OpenURL(std::string("http://") + kSlowHost + "/ptz", &status, nullptr,
                                 nullptr, false, nullptr);
    });
    TheSlowLookup().WaitEntered();
    EXPECT_EQ(client->Close(true), S_OK);
    owner.join();
    EXPECT_EQ(result, HTTPCLIENT_E_SEND_FAILED);
    EXPECT_THAT(log.Text(), HasSubstr("HttpSendRequest fail, e=12030"));

    std::uint32_t status = 0;
    EXPECT_EQ(client->OpenURL(server->Url("/ok"), &status, nullptr, nullptr, false, nullptr), S_OK);
    client.reset();
    TheSlowLookup().ReleaseAndWaitLeft();
}

TEST_F(HttpClientTest, AnswerCutShortAfterItsHeadersStillCounts) {
    struct Case {
        const char* head;  // all the peer sends
        bool reset;        // then an RST, else a FIN
        HRESULT result;
        std::uint32_t status;
        const char* errorText;
        const char* body;  // what the first body read gets before the failure
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", false, S_OK, 200, "", "abc"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", true, S_OK, 200, "", ""},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\n", true, E_FAIL, 404,
         "HTTP error code: 404", ""},
        // Cut inside the headers: no answer.
        {"HTTP/1.1 200 OK\r\nContent-Le", true, HTTPCLIENT_E_SEND_FAILED, 200,
         "The connection to the server was reset (12031)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head) + (c.reset ? " RST" : " FIN"));
        RawServer peer({c.head, c.reset, false, ""});
        HttpClient client;
        client.SetProxy("", "", "");
        std::uint32_t status = 0;
        std::string errorText;
        EXPECT_EQ(client.OpenURL(peer.Url(), &status, &errorText, nullptr, false, nullptr),
                  c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(errorText, c.errorText);
        if (c.result == S_OK) {
            char buffer[64];
            std::uint32_t count = 0;
            EXPECT_EQ(client.GetDataChunk(sizeof buffer, buffer, &count), S_OK);
            EXPECT_EQ(std::string(buffer, count), c.body);
        }
    }
}

TEST_F(HttpClientTest, SendReturnsOnceTheHeadersAreComplete) {
    // The body is held back until OpenURL has returned; a send that waited for body
    // bytes would run into the network time-out instead.
    RawServer peer({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", false, true, "hello"});
    HttpClient client;
    client.SetProxy("", "", "");
    ASSERT_EQ(client.SetProperty("net_timeout", Variant(60000)), S_OK);
    std::uint32_t status = 0;
    ASSERT_EQ(client.OpenURL(peer.Url(), &status, nullptr, nullptr, false, nullptr), S_OK);
    EXPECT_EQ(status, 200u);
    peer.SendRest();
    EXPECT_EQ(ReadAll(client, 64), "hello");
}

TEST_F(HttpClientTest, BodyReadTimesOutAndClosesTheRequest) {
    LogCapture log;
    HttpClient client;
    ASSERT_EQ(client.SetProperty("data_timeout", Variant(200)), S_OK);
    std::uint32_t status = 0;
    ASSERT_EQ(client.OpenURL(server->Url("/stall"), &status, nullptr, nullptr, false, nullptr),
              S_OK);
    char buffer[64];
    std::uint32_t count = 0;
    ASSERT_EQ(client.GetDataChunk(5, buffer, &count), S_OK);
    EXPECT_EQ(std::string(buffer, count), "first");
    EXPECT_EQ(client.GetDataChunk(sizeof buffer, buffer, &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(client.GetDataChunk(sizeof buffer, buffer, &count), HTTPCLIENT_E_HANDLE);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("Joystick:_:GetDataChunk - timeout when getting data"));
    EXPECT_THAT(text, HasSubstr("!myDataThreadContext->isShuttingDown end of chunk"));
}

TEST_F(HttpClientTest, GetDataChunkNeedsARequest) {
    LogCapture log;
    HttpClient client;
    char buffer[8];
    std::uint32_t count = 7;
    EXPECT_EQ(client.GetDataChunk(sizeof buffer, buffer, &count), HTTPCLIENT_E_HANDLE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(client.GetDataChunk(sizeof buffer, nullptr, &count), E_POINTER);
    EXPECT_THAT(log.Text(), HasSubstr("client not initialized, call OpenURL first"));
}

TEST_F(HttpClientTest, EarlyFailuresAreLogged) {
    struct Case {
        const char* url;
        HRESULT result;
        const char* entry;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(testpeers::FreePort()) + "/";
    for (const Case& c :
         {Case{"not a url", E_FAIL, "Joystick:E:interpret url - InternetCrackUrl fail, e=12005"},
          Case{"ftp://127.0.0.1/file", E_FAIL, "Internet scheme not HTTP or HTTPS"},
          Case{refused.c_str(), HTTPCLIENT_E_SEND_FAILED, "HttpSendRequest fail, e=12029"}}) {
        LogCapture log;
        HttpClient client;
        std::uint32_t status = 0;
        EXPECT_EQ(client.OpenURL(c.url, &status, nullptr, nullptr, false, nullptr), c.result)
            << c.url;
        EXPECT_EQ(status, 200u);
        EXPECT_THAT(log.Text(), HasSubstr(c.entry)) << c.url;
    }
    // A refused connection gets no status to describe; the error text says why.
    HttpClient refusing;
    refusing.SetProxy("", "", "");
    std::uint32_t status = 0;
    std::string errorText;
    EXPECT_EQ(refusing.OpenURL(refused, &status, &errorText, nullptr, false, nullptr),
              HTTPCLIENT_E_SEND_FAILED);
    EXPECT_EQ(errorText, "Cannot connect to the server (12029)");
    HttpClient client;
    EXPECT_EQ(client.OpenURL(server->Url("/ok"), nullptr, nullptr, nullptr, false, nullptr),
              E_POINTER);
}

// --- The send loop against scripted challenges -------------------------------------

const Script::Response kDigestChallenge{
    401, {{"WWW-Authenticate", R"(Digest realm="cam", nonce="n1", qop="auth", opaque="o1")"}}};
const Script::Response kStaleChallenge{
    401, {{"WWW-Authenticate", R"(Digest realm="cam", nonce="n2", qop="auth", stale=TRUE)"}}};
const Script::Response kBasicChallenge{401, {{"WWW-Authenticate", R"(Basic realm="cam")"}}};
const Script::Response kOk{200, {}};

HRESULT Get(HttpClient& client, const std::string& url, std::uint32_t* status = nullptr) {
    std::uint32_t ignored = 0;
    return client.OpenURL(url, status ? status : &ignored, nullptr, nullptr, false, nullptr);
}

HttpClient& OwnAuthentication(HttpClient& client) {
    client.SetProperty("internal_auth", Variant::FromBool(true));
    client.SetStreamUserName("user");
    client.SetStreamPassword("TopSecret-123");
    return client;
}

TEST_F(HttpClientTest, OwnDigestGivesUpOnTheSecondRefusal) {
    script.Reset({}, kDigestChallenge);
    LogCapture log;
    HttpClient client;
    OwnAuthentication(client);
    std::uint32_t status = 0;
    EXPECT_EQ(Get(client, scripted->Url("/ptz?x=1"), &status), E_ACCESSDENIED);
    EXPECT_EQ(status, 401u);
    const auto requests = script.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_THAT(requests[1].authorization, HasSubstr(R"(Digest username="user", realm="cam")"));
    EXPECT_THAT(requests[1].authorization, HasSubstr(R"(uri="/ptz?x=1")"));
    EXPECT_THAT(requests[1].authorization, HasSubstr("nc=00000001"));
    EXPECT_THAT(log.Text(), HasSubstr("Joystick:_:OpenURL - acc denied"));
}

TEST_F(HttpClientTest, OwnDigestAnswersAuthFromAQopListAndRefusesAuthIntOnly) {
    struct Case {
        const char* qop;
        std::size_t requests;
        HRESULT result;
    };
    for (const Case& c : {Case{"auth,auth-int", 2, S_OK}, Case{"auth-int", 1, E_ACCESSDENIED}}) {
        SCOPED_TRACE(c.qop);
        const Script::Response challenge{
            401,
            {{"WWW-Authenticate",
              std::string(R"(Digest realm="cam", nonce="n1", qop=")") + c.qop + "\""}}};
        script.Reset({challenge}, kOk);
        HttpClient client;
        OwnAuthentication(client);
        EXPECT_EQ(Get(client, scripted->Url("/ptz")), c.result);
        const auto requests = script.Requests();
        ASSERT_EQ(requests.size(), c.requests);
        if (c.requests > 1) {
            EXPECT_THAT(requests[1].authorization, HasSubstr(R"(qop="auth", nc=00000001)"));
        }
    }
}

TEST_F(HttpClientTest, RequestsAskCachesNotToAnswerThem) {
    struct Case {
        const char* name;
        bool throughProxy;
    };
    for (const Case& c : {Case{"direct", false}, Case{"through a proxy", true}}) {
        SCOPED_TRACE(c.name);
        script.Reset({}, kOk);
        HttpClient client;
        std::string url = scripted->Url("/ptz?stop");
        if (c.throughProxy) {
            client.SetProxy("127.0.0.1:" + std::to_string(scripted->Port()), "", "");
            url = "http://camera.invalid/ptz?stop";
        } else {
            client.SetProxy("", "", "");
        }
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Get(client, url), S_OK);
        const auto requests = script.Requests();
        ASSERT_EQ(requests.size(), 2u);
        for (const auto& request : requests) {
            EXPECT_EQ(request.pragma, "no-cache");
            EXPECT_EQ(request.cacheControl, "no-cache");
        }
    }
}

TEST_F(HttpClientTest, StaleChallengeIsAnsweredWithTheNewNonce) {
    script.Reset({kDigestChallenge, kStaleChallenge}, kOk);
    HttpClient client;
    OwnAuthentication(client);
    std::uint32_t status = 0;
    EXPECT_EQ(Get(client, scripted->Url("/ptz"), &status), S_OK);
    const auto requests = script.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_THAT(requests[2].authorization, HasSubstr(R"(nonce="n2")"));
    EXPECT_THAT(requests[2].authorization, HasSubstr("nc=00000001"));
    // Only one Authorization header goes with each request.
    EXPECT_THAT(requests[2].authorization, Not(HasSubstr(R"(nonce="n1")")));
}

TEST_F(HttpClientTest, ServerThatKeepsAnsweringStaleIsGivenUp) {
    script.Reset({}, kStaleChallenge);
    LogCapture log;
    HttpClient client;
    OwnAuthentication(client);
    std::uint32_t status = 0;
    EXPECT_EQ(Get(client, scripted->Url("/ptz"), &status), E_ACCESSDENIED);
    EXPECT_EQ(script.Requests().size(), 5u);
    EXPECT_THAT(log.Text(), HasSubstr("too many stale Digest challenges"));
}

TEST_F(HttpClientTest, OwnBasicIgnoresCredentialsInTheUrl) {
    script.Reset({kBasicChallenge}, kOk);
    HttpClient client;
    OwnAuthentication(client);
    std::uint32_t status = 0;
    const std::string url =
        "http://intruder:urlpass@127.0.0.1:" + std::to_string(scripted->Port()) + "/ptz";
    EXPECT_EQ(client.OpenURL(url, &status, nullptr, nullptr, false, nullptr), S_OK);
    const auto requests = script.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[1].authorization, "Basic " + Base64Encode("user:TopSecret-123"));
}

TEST_F(HttpClientTest, EnforcedDigestRefusesABasicServer) {
    script.Reset({}, kBasicChallenge);
    HttpClient client;
    client.SetProperty("enforce_digest_auth", Variant::FromBool(true));
    client.SetStreamUserName("user");
    client.SetStreamPassword("TopSecret-123");
    std::uint32_t status = 0;
    EXPECT_EQ(Get(client, scripted->Url("/ptz"), &status), HTTPCLIENT_E_DIGEST_REQUIRED);
    const auto requests = script.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, "");  // no credentials sent
}

TEST_F(HttpClientTest, PlatformAuthenticationEndsWithTheSecondRefusal) {
    script.Reset({}, kBasicChallenge);
    HttpClient client;
    client.SetStreamUserName("user");
    client.SetStreamPassword("wrong");
    std::uint32_t status = 0;
    EXPECT_EQ(Get(client, scripted->Url("/ptz"), &status), E_ACCESSDENIED);
    EXPECT_EQ(status, 401u);
    const auto requests = script.Requests();
    // Two sends, each answered by libcurl with Basic after its probe.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back().authorization, "Basic " + Base64Encode("user:wrong"));
}

TEST_F(HttpClientTest, DigestProxyChallengeIsNotSupported) {
    script.Reset({},
                 Script::Response{407, {{"Proxy-Authenticate", R"(Digest realm="p", nonce="x")"}}});
    LogCapture log;
    HttpClient client;
    OwnAuthentication(client);
    client.SetProxy("127.0.0.1:" + std::to_string(scripted->Port()), "proxyuser", "ProxySecret-9");
    std::uint32_t status = 0;
    EXPECT_EQ(
        client.OpenURL("http://camera.invalid/ptz", &status, nullptr, nullptr, false, nullptr),
        HTTPCLIENT_E_SEND_FAILED);
    EXPECT_THAT(log.Text(), HasSubstr("Joystick:E:Digest proxy Authentication not supported!"));
}

TEST_F(HttpClientTest, OwnBasicProxyAuthentication) {
    script.Reset({Script::Response{407, {{"Proxy-Authenticate", R"(Basic realm="p")"}}}}, kOk);
    HttpClient client;
    OwnAuthentication(client);
    client.SetProxy("127.0.0.1:" + std::to_string(scripted->Port()), "proxyuser", "ProxySecret-9");
    std::uint32_t status = 0;
    EXPECT_EQ(
        client.OpenURL("http://camera.invalid/ptz", &status, nullptr, nullptr, false, nullptr),
        S_OK);
    const auto requests = script.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "http://camera.invalid/ptz");
    EXPECT_EQ(requests[1].proxyAuthorization, "Basic " + Base64Encode("proxyuser:ProxySecret-9"));
}

TEST_F(HttpClientTest, NoSecretReachesTheLog) {
    LogCapture log;
    {
        script.Reset({}, kDigestChallenge);
        HttpClient client;
        OwnAuthentication(client);
        client.SetProxy("127.0.0.1:" + std::to_string(scripted->Port()), "proxyuser",
                        "ProxySecret-9");
        std::uint32_t status = 0;
        std::string errorText;
        const std::string url = "http://intruder:urlpass@camera.invalid/ptz";
        client.OpenURL(url, &status, &errorText, nullptr, false, nullptr);
        script.Reset({}, kBasicChallenge);
        client.SetProperty("internal_auth", Variant::FromBool(false));
        client.OpenURL(url, &status, &errorText, nullptr, false, nullptr);
        client.SetProperty("net_timeout", Variant("not a number"));
        client.SetProperty("stream_pwd", Variant());
    }
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("acc denied"));  // the log did run
    for (const char* secret : {"TopSecret-123", "ProxySecret-9", "urlpass", "intruder",
                               "Authorization", "dXNlcjpUb3BTZWNyZXQtMTIz"})
        EXPECT_THAT(text, Not(HasSubstr(secret)));
}

TEST(PageTitleTest, ExtractsTheLowerCasedTitle) {
    struct Case {
        std::string page, title;
    };
    const Case cases[] = {
        {"<html><TITLE>Not Found</TITLE>", "not found"},
        {"<title>Unclosed", "unclosed"},
        {"no title here", ""},
        {"<title></title>", ""},
        {std::string("<title>cut\0off</title>", 20), "cut"},
        {"<TiTlE>A<b>B</b>", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractPageTitle(c.page), c.title) << c.page;
}

TEST(UrlForLogTest, HidesUserInfo) {
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"http://admin:pw@cam/ptz?a=b", "http://***@cam/ptz?a=b"},
        {"https://admin@cam:8443/", "https://***@cam:8443/"},
        {"http://a:p@ss@cam/x@y", "http://***@cam/x@y"},
        {"http://cam/ptz?user=a@b", "http://cam/ptz?user=a@b"},
        {"user:pw@cam/ptz", "***@cam/ptz"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace vjm
