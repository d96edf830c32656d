// Real peers for the HTTP client tests, started by the tests themselves.
//
// TempDir: a private directory removed with its contents at the end.
// ProcessPeer: a server binary run in the foreground on a loopback port; Start
// waits until the port answers, Stop (or the destructor) ends that one process.
// ApachePeer / TinyproxyPeer: httpd with Basic and Digest locations, and tinyproxy
// with BasicAuth, each from a configuration generated in a TempDir.
// LoopbackServer: an in-process cpp-httplib server (plain or TLS) on a free port.
// Certificates: a test authority and server certificates made with OpenSSL.
// LogCapture: collects the library's log (debug output to stderr) while alive.
//
// All of it belongs to the test thread that creates it; the servers run their
// handlers on threads of their own.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace vjm::testpeers {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return myPath; }
    std::string File(const std::string& name) const { return myPath + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;

  private:
    std::string myPath;
};

// True when a peer that cannot start must fail its tests instead of skipping them
// (CI or VJM_REQUIRE_PEERS set in the environment).
bool PeersRequired();

// A loopback port that nothing listens on at the moment of the call.
int FreePort();

class ProcessPeer {
  public:
    ~ProcessPeer() { Stop(); }
    // Runs argv[0] (a path) and waits until 127.0.0.1:port accepts connections.
    bool Start(const std::vector<std::string>& argv, int port, std::string* why);
    void Stop();

  private:
    pid_t myPid = -1;
};

// "/digest/..." needs Digest (realm "camera"), "/basic/..." Basic, anything else is
// open. Files: /digest/ptz, /basic/ptz, /open/ptz, each answering "ok".
class ApachePeer {
  public:
    static constexpr const char* kUser = "operator";
    static constexpr const char* kPassword = "s3cret-Pass";
    static constexpr const char* kRealm = "camera";
    // Nonces live 1 s, so every answer carries a nextnonce and a nonce kept for
    // longer than that is stale.
    static constexpr int kNonceLifetimeSeconds = 1;
    bool Start(std::string* why);
    std::string Url(const std::string& path) const;
    std::string ErrorLog() const;

  private:
    TempDir myDir;
    ProcessPeer myProcess;
    int myPort = 0;
};

class TinyproxyPeer {
  public:
    static constexpr const char* kUser = "proxyuser";
    static constexpr const char* kPassword = "proxy-Pass9";
    bool Start(std::string* why);
    std::string Address() const;  // host:port

  private:
    TempDir myDir;
    ProcessPeer myProcess;
    int myPort = 0;
};

class LoopbackServer {
  public:
    LoopbackServer();                                                                // plain HTTP
    LoopbackServer(const std::string& certificateFile, const std::string& keyFile);  // TLS
    ~LoopbackServer();
    httplib::Server& Http() { return *myServer; }
    // Binds and starts serving; false if the server cannot start.
    bool Start();
    void Stop();
    int Port() const { return myPort; }
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

  private:
    std::unique_ptr<httplib::Server> myServer;
    std::thread myThread;
    int myPort = 0;
    bool myTls = false;
};

struct CertificateFiles {
    std::string authority;                  // PEM of the test authority (to trust)
    std::string valid, validKey;            // for 127.0.0.1 and localhost, by the authority
    std::string expired, expiredKey;        // for 127.0.0.1, by the authority, expired last year
    std::string wrongName, wrongNameKey;    // for camera.invalid only, by the authority
    std::string selfSigned, selfSignedKey;  // for 127.0.0.1, signed by itself
};
bool MakeCertificates(const TempDir& dir, CertificateFiles* files, std::string* why);

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    // What was logged so far.
    std::string Text();

  private:
    TempDir myDir;
    int mySavedStderr = -1;
};

}  // namespace vjm::testpeers
