// HttpClient: one HTTP or HTTPS request at a time to a camera, with time-outs.
//
// Owns a libcurl session (one easy handle reused across requests, so keep-alive
// connections carry the next request), the connection thread that runs the send
// loop of each request (started with the first request, so that a request costs no
// thread start), the long-lived data thread that reads the body, and the Basic and
// Digest state of its own authentication (kept across requests, so the nonce count
// goes on). A 401 or 407 is answered either by libcurl with the stored credentials
// (platform authentication) or, when own authentication is on, by the client with
// its own Authorization header. There is no login or certificate dialog: a prompt
// that would be shown counts as cancelled.
//
// Threads: the owner calls OpenURL, GetDataChunk, QueryHTTPResponse, the property
// calls and the setters from one thread, between requests for the setters. Close
// may come from any other thread at any time: it makes a blocked transfer return at
// once (the request ends with 0x80040200) and stops the data thread, also when it
// comes while OpenURL is still setting the request up; it never waits for a name
// lookup. Use one client per sender; never share one between owners.
// Log a URL only through UrlForLog (http/UrlForLog.h), which hides its user info.
//
// Typical use by a PTZ sender, from its own thread:
//
//   HttpClient client;                                  // all four flags false
//   client.SetStreamUserName(user);
//   client.SetStreamPassword(password);
//   client.SetProxy(proxyName, proxyUser, proxyPassword);   // only if configured
//   client.SetConnectionTimeout(5000);
//   client.SetProperty("reject_invalid_certificates_attributes", Variant::FromBool(true));
//   std::uint32_t status = 0;
//   std::string errorText;
//   HRESULT hr = client.OpenURL(url, &status, &errorText, nullptr, false, nullptr);
//   // S_OK: 2xx; E_ACCESSDENIED: 401; E_FAIL: other status (errorText set);
//   // HTTPCLIENT_E_SEND_FAILED and friends: no answer.
//   ...
//   client.Close(true);                                 // when the sender stops
//
// Text (URLs, user names, passwords, error texts) is UTF-8.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/CurlSession.h"
#include "http/HttpAuthentication.h"
#include "platform/Event.h"
#include "platform/Result.h"
#include "platform/Thread.h"
#include "platform/Variant.h"

namespace vjm {

// The send failed: no answer, also when it did not finish within net_timeout.
constexpr HRESULT HTTPCLIENT_E_SEND_FAILED = MakeResult(0x80040200u);
// The send failed because the server certificate's authority is not trusted.
constexpr HRESULT HTTPCLIENT_E_UNTRUSTED_CA = MakeResult(0x80040241u);
// Own authentication with enforce_digest_auth, and the server did not offer Digest.
constexpr HRESULT HTTPCLIENT_E_DIGEST_REQUIRED = MakeResult(0x80040242u);
// GetDataChunk before any OpenURL, or after Close (E_HANDLE).
constexpr HRESULT HTTPCLIENT_E_HANDLE = MakeResult(0x80070006u);

// Query levels of QueryHTTPResponse (the numbers of the platform's header query).
enum HttpQuery : std::uint32_t {
    HTTP_QUERY_CONTENT_TYPE = 1,
    HTTP_QUERY_CONTENT_LENGTH = 5,
    HTTP_QUERY_DATE = 9,
    HTTP_QUERY_VERSION = 18,
    HTTP_QUERY_STATUS_CODE = 19,
    HTTP_QUERY_STATUS_TEXT = 20,
    HTTP_QUERY_RAW_HEADERS_CRLF = 22,
    HTTP_QUERY_CONNECTION = 23,
    HTTP_QUERY_CONTENT_ENCODING = 29,
    HTTP_QUERY_LOCATION = 33,
    HTTP_QUERY_SERVER = 37,
    HTTP_QUERY_WWW_AUTHENTICATE = 40,
    HTTP_QUERY_PROXY_AUTHENTICATE = 41,
    HTTP_QUERY_TRANSFER_ENCODING = 63,
    HTTP_QUERY_CUSTOM = 65535,  // the buffer holds the header name on input
    HTTP_QUERY_FLAG_NUMBER = 0x20000000,
};

class HttpClient {
  public:
    HttpClient(bool showLoginDialog = false, bool suppressUntrustedCertificateAlert = false,
               bool allowUntrustedCertificate = false,
               bool rejectInvalidCertificatesAttributes = false);
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET without body; on a failure with a final status outside 2xx the status
    // line's text goes to statusText (statusTextLength: its size in, length out).
    virtual HRESULT OpenURL(std::string_view url, std::uint32_t* statusTextLength, char* statusText,
                            std::uint32_t* status);
    // The full request. status is 200 until the real one has been read. errorText,
    // referrer and body may be null; a null or empty body sends none. On a final
    // status outside 2xx errorText gets the error page's title or "HTTP error code:
    // <status>"; when no answer came, a short reason with its error number, e.g.
    // "Cannot connect to the server (12029)".
    virtual HRESULT OpenURL(std::string_view url, std::uint32_t* status, std::string* errorText,
                            const char* referrer, bool isPost, const char* body);
    // The next piece of the body of the last request, at most size bytes; *count is
    // 0 at the end. Waits at most data_timeout.
    virtual HRESULT GetDataChunk(std::uint32_t size, void* buffer, std::uint32_t* count);
    // One item of the last response, by query level (HttpQuery). Text items are
    // written with a terminating zero; *length is the size of the buffer in and the
    // length of the text out (or the size needed, on failure).
    virtual HRESULT QueryHTTPResponse(std::uint32_t level, std::uint32_t* length, void* buffer);
    // Aborts the current request and stops the data thread. Any thread. Returns 0.
    virtual HRESULT Close(bool shuttingDown);
    virtual HRESULT GetProperty(std::string_view name, Variant* value);
    virtual HRESULT SetProperty(std::string_view name, const Variant& value);

    // Direct setters (owner thread, between requests).
    void SetConnectionTimeout(std::int32_t ms);  // 0 or below is refused
    void SetStreamUserName(std::string_view user);
    void SetStreamPassword(std::string_view password);
    // From now on an empty proxy name means a direct connection.
    void SetProxy(std::string_view name, std::string_view user, std::string_view password);
    // Certificate authorities (a PEM file) to trust instead of the system's ones.
    void SetTrustedCertificateFile(std::string_view path);

    // Connections libcurl opened so far (keep-alive checks).
    long ConnectionsOpened() const { return mySession.ConnectionsOpened(); }

    // Parses a time-out property value: > 0, or -1 for no limit.
    static HRESULT ParseTimeout(const Variant& value, std::int32_t* target);

  protected:
    // Called by OpenURL once it has closed the previous request and before it
    // prepares the new one. Does nothing; tests override it to place a Close there.
    virtual void BeforeRequestPrepared() {}

  private:
    struct DataThreadContext;
    struct ConnectionWorker;

    bool OwnAuthentication() const;
    bool InterpretURL(std::string_view url);
    // Runs the send loop on the connection thread; on failure *failure is the
    // error number that explains it.
    bool SendRequest(const char* body, std::uint32_t* failure);
    std::uint32_t SendLoop();
    // Aborts the current request; returns the session's abort generation it made.
    std::uint64_t CloseHandles();
    std::string FailureText(std::uint32_t failure) const;
    bool StartDataThread();
    std::uint32_t DataThread(const std::shared_ptr<DataThreadContext>& context);
    void StopDataThread(bool shuttingDown);
    HRESULT SetStringProperty(std::string* target, const Variant& value, const char* entry);

    std::mutex myDataThreadLock;  // the data thread and its context
    std::mutex myConnectionLock;  // building a request, reading its status; the send loop

    CurlSession mySession;
    std::atomic<std::uint32_t> myLastSendError{0};

    // Properties; set by the owner between requests.
    bool myEnforceDigestAuth = false;
    bool myInternalAuth = false;
    std::int32_t myNetTimeout = 15000;  // -1: no limit
    std::int32_t myDataTimeout = 15000;
    std::string myStreamUser, myStreamPassword;
    std::string myProxyUser, myProxyPassword;
    std::string myProxyName;
    bool myShowLoginDialog;
    bool mySuppressUntrustedCertificateAlert;
    bool myAllowUntrustedCertificate;
    bool myRejectInvalidCertificatesAttributes;
    bool myNoRedirect = false;
    bool myUsePreconfiguredProxy = true;
    std::string myTrustedCertificateFile;

    // The current request; written under myConnectionLock.
    AuthenticationState myAuthenticationState;  // used by the send loop only
    std::string myRequestUrl;                   // without user info
    std::string myRequestPath;                  // path and query, for Digest
    std::string myHost;
    std::uint16_t myPort = 0;
    bool myIsHttps = false;
    std::string myScheme;
    std::string myRequestBody;
    std::atomic<bool> myDialogShowing{false};

    std::unique_ptr<ConnectionWorker> myConnectionWorker;  // created by the owner thread

    std::shared_ptr<DataThreadContext> myDataThreadContext;  // myDataThreadLock
    std::unique_ptr<Thread> myDataThread;                    // myDataThreadLock
    // Threads that did not end when asked; joined by the destructor.
    std::vector<std::unique_ptr<Thread>> myAbandonedThreads;  // myDataThreadLock
};

}  // namespace vjm
