// The libcurl transport under HttpClient.
//
// Owns one easy handle, driven through one multi handle so that a transfer blocked
// in the network can be woken and abandoned at once. The easy handle lives as long
// as the session, so keep-alive connections carry the next request. A "send" is one
// transfer with the current extra headers and credentials; it returns as soon as the
// final response's headers (and whatever body is already there) have arrived. A
// transfer that fails after those headers still counts as answered; the failure is
// reported by the body read. The body is then read piece by piece with ReadBody.
// Every request asks caches on the way not to answer it (Pragma and Cache-Control
// no-cache), so that a proxy never replays a camera command.
//
// Threads: Prepare, Send and ReadBody may run on different threads, one at a time
// (the transfer lock serialises them). Abort() may be called from any thread at any
// time and makes a running Send or ReadBody return within one poll wake-up; it never
// waits for a name lookup in progress. The response accessors may be called from any
// thread. Failures are internet error numbers (InternetErrors.h); 0 means success.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;
typedef void CURLM;
struct curl_slist;
struct x509_store_ctx_st;

namespace vjm {

// Which proxy a request goes through.
enum class ProxyMode { kPreconfigured, kNamed, kDirect };

// Security checks that a send skips (certificate problems the caller accepted).
enum CertificateIgnoreFlags : std::uint32_t {
    kIgnoreUnknownCa = 0x0100,
    kIgnoreCertDate = 0x2000,
    kIgnoreCertName = 0x1000,
};

// What stays the same for every send of one request.
struct CurlRequest {
    std::string url;  // without user info
    bool isPost = false;
    std::string referrer;
    std::string body;
    ProxyMode proxyMode = ProxyMode::kPreconfigured;
    std::string proxyName;
    bool followRedirects = true;
    // libcurl answers 401 and 407 itself (Basic or Digest) with the credentials given
    // to Send; when false the caller answers them with its own headers.
    bool platformAuthentication = true;
    std::int32_t connectTimeoutMs = 15000;  // -1: no limit
    std::int32_t receiveTimeoutMs = 15000;  // longest silence of the peer; -1: no limit
    std::string trustedCertificateFile;     // empty: the system's authorities
};

// What may change from one send of a request to the next.
struct CurlSendOptions {
    std::vector<std::string> serverHeaders;  // "Name: value" lines
    std::vector<std::string> proxyHeaders;
    std::string user, password;            // used only with platform authentication
    std::string proxyUser, proxyPassword;  // ditto
    std::uint32_t ignoreFlags = 0;         // CertificateIgnoreFlags
};

class CurlSession {
  public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Creates the handles on first use; false (with the error in *error) on failure.
    bool Open(std::uint32_t* error);

    // Drops the previous transfer (finishing it first if its rest has already
    // arrived, so that its connection can be reused) and takes the request.
    // `generation` is the value an Abort returned when the caller began this request
    // (normally the Abort that ended the previous one): any later Abort, also one
    // that came before this call, aborts the new request.
    void Prepare(CurlRequest request, std::uint64_t generation);

    // One transfer of the prepared request. 0 when a response arrived (any status).
    std::uint32_t Send(const CurlSendOptions& options);

    // Reads at most `size` bytes of the body; *count is 0 at the end of the body.
    std::uint32_t ReadBody(char* buffer, std::size_t size, std::size_t* count);

    // Abandons the current request: a running Send or ReadBody returns with 12030
    // and later ones fail until a Prepare with the returned generation (or a later
    // one). Any thread.
    std::uint64_t Abort();

    // True between Prepare and the next Abort.
    bool HasRequest() const { return myHasRequest.load() && !Aborted(); }

    // The last response of the last send (a 401 retried by libcurl is replaced by
    // the answer to the retry). Any thread.
    int StatusCode() const;
    std::string StatusText() const;
    std::string HttpVersion() const;
    // The value of the first header of that name (case-insensitive), if present.
    std::optional<std::string> ResponseHeader(std::string_view name) const;
    // Status line and headers, each ended by CRLF, then an empty line.
    std::string RawHeaders() const;

    // Counts of connections libcurl opened (for tests of connection reuse).
    long ConnectionsOpened() const { return myConnectionsOpened.load(); }

  private:
    enum class Until { kResponse, kBodyData, kDone };

    // True once an Abort came after the generation of the prepared request.
    bool Aborted() const { return myAbortGeneration.load() != myRequestGeneration.load(); }
    // The final response's status line and headers are complete: not a 1xx, not a
    // proxy's answer to CONNECT, not a redirect or challenge libcurl goes on from.
    bool FinalHeadersArrived() const;
    std::uint32_t Drive(Until until);
    // One curl_multi_perform; notes the end of the transfer. False on a multi error.
    bool Perform();
    void Detach();
    void FinishIfArrived();
    std::uint32_t MapResult(int code) const;
    void ResetResponse();

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, long long, long long, long long, long long);
    static int OnSslContext(CURL* easy, void* sslContext, void* self);
    static int OnVerifyCertificate(int preverifyOk, struct x509_store_ctx_st* store);

    std::mutex myHandleLock;  // creating the handles; waking the multi handle
    CURL* myEasy = nullptr;
    CURLM* myMulti = nullptr;
    std::string myDefaultCaFile;  // libcurl's built-in authorities

    std::mutex myTransferLock;  // one thread drives the transfer at a time
    CurlRequest myRequest;      // guarded by myTransferLock
    bool myAttached = false;    // easy handle in the multi handle; myTransferLock
    bool myDone = false;        // transfer finished; myTransferLock
    int myResult = 0;           // its CURLcode; myTransferLock
    bool myBodyStarted = false;
    std::string myPendingBody;  // received, not yet read; myTransferLock
    std::size_t myPendingOffset = 0;
    std::uint32_t myIgnoreFlags = 0;     // for the TLS callbacks, during a send
    int myFirstVerifyError = 0;          // first certificate error not ignored
    std::uint64_t myLastActivityMs = 0;  // for the receive time-out
    curl_slist* myServerHeaders = nullptr;
    curl_slist* myProxyHeaders = nullptr;

    mutable std::mutex myResponseLock;  // the response fields below
    int myStatus = 0;
    std::string myStatusText;
    std::string myVersion;
    std::vector<std::string> myHeaders;  // "Name: value"
    bool myHeadersComplete = false;

    std::atomic<std::uint64_t> myAbortGeneration{0};    // counts Aborts
    std::atomic<std::uint64_t> myRequestGeneration{0};  // of the prepared request
    std::atomic<bool> myHasRequest{false};
    std::atomic<long> myConnectionsOpened{0};
};

}  // namespace vjm
