/*
 * Runs one HTTP request at a time on a libcurl easy handle driven through a multi handle. After
 * Open has created the handles, Prepare sets the options of a request, Send attaches it and runs
 * it up to its final headers, and ReadBody hands out the body, fetching more as needed. Drive is
 * their shared loop; the libcurl callbacks run inside it and fill the response fields and the body
 * buffer. The transfer lock serialises these calls, the response lock lets the getters run beside
 * a transfer, and Abort takes neither, so it can interrupt a waiting one.
 */
#include "http/CurlSession.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "http/InternetErrors.h"

namespace vjm {
namespace {

// Body bytes a send keeps reading ahead while they arrive without waiting.
constexpr std::size_t kReadAheadLimit = 256 * 1024;
// Slice of one poll when there is no receive time-out (the loop polls again).
constexpr int kIdlePollMs = 1000;
// Sent with every request: a caching proxy must never answer a repeated camera
// command (a second "stop", say) from its cache instead of passing it on.
constexpr const char* kNoCacheHeaders[] = {"Pragma: no-cache", "Cache-Control: no-cache"};

// A steady clock, so that setting the system time neither triggers nor delays a time-out.
std::uint64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void GlobalInit() {
    // A local static is initialised once even when several threads create their first session
    // together.
    static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)once;
}

int SslContextIndex() {
    // One slot number serves the whole process: OnSslContext stores the session under it and
    // OnVerifyCertificate reads it back.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Sorts OpenSSL's verification results into the few certificate errors a caller can tell apart.
// Ignores relies on the same grouping, so moving a case here also changes which flag lets it pass.
std::uint32_t CertificateError(int verifyError) {
    switch (verifyError) {
        case X509_V_OK:  // chain fine, libcurl refused the host name
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return kInternetErrorCertNameInvalid;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return kInternetErrorCertDateInvalid;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_INVALID_CA:
            return kInternetErrorInvalidCa;
        default:
            return kInternetErrorInvalidCertificate;
    }
}

// A result outside the three groups is refused whatever the flags: a revoked certificate, for
// instance, falls into the default of CertificateError and no flag covers it.
bool Ignores(std::uint32_t flags, int verifyError) {
    switch (CertificateError(verifyError)) {
        case kInternetErrorInvalidCa:
            return flags & kIgnoreUnknownCa;
        case kInternetErrorCertDateInvalid:
            return flags & kIgnoreCertDate;
        case kInternetErrorCertNameInvalid:
            return flags & kIgnoreCertName;
        default:
            return false;
    }
}

// On failure curl_slist_append returns null and leaves the old list intact, so the old head is
// kept and not leaked.
curl_slist* Append(curl_slist* list, const char* line) {
    curl_slist* grown = curl_slist_append(list, line);
    return grown ? grown : list;
}

// Extends list, taking it over, and returns the head the caller must free. If memory runs out, the
// lines added so far are returned; with no lines and no list the result is null.
curl_slist* MakeList(const std::vector<std::string>& lines, curl_slist* list = nullptr) {
    for (const auto& line : lines) {
        // A line break inside a value would start a header of the peer's choosing.
        if (line.find_first_of("\r\n") != std::string::npos)
            continue;
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown)
            break;
        list = grown;
    }
    return list;
}

std::string TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

CurlSession::CurlSession() {
    GlobalInit();
}

// Aborts first, so that a thread inside Drive leaves it and gives up the transfer lock this waits
// for. Abort takes the handle lock itself and therefore has to run before that lock is taken here.
CurlSession::~CurlSession() {
    Abort();
    std::lock_guard<std::mutex> transfer(myTransferLock);
    Detach();
    curl_slist_free_all(myServerHeaders);
    curl_slist_free_all(myProxyHeaders);
    std::lock_guard<std::mutex> handles(myHandleLock);
    if (myMulti)
        curl_multi_cleanup(myMulti);
    if (myEasy)
        curl_easy_cleanup(myEasy);
}

// Can be called again: handles that exist are kept, and after a partial failure only the missing
// one is created.
bool CurlSession::Open(std::uint32_t* error) {
    std::lock_guard<std::mutex> handles(myHandleLock);
    if (!myEasy) {
        myEasy = curl_easy_init();
        if (myEasy) {
            char* caFile = nullptr;
            // Remembers libcurl's built-in certificate file while the handle is new, because
            // Prepare sets the file explicitly for each request.
            if (curl_easy_getinfo(myEasy, CURLINFO_CAINFO, &caFile) == CURLE_OK && caFile)
                myDefaultCaFile = caFile;
        }
    }
    if (!myMulti)
        myMulti = curl_multi_init();
    if (myEasy && myMulti)
        return true;
    if (error)
        *error = kInternetErrorOutOfHandles;
    return false;
}

void CurlSession::Prepare(CurlRequest request, std::uint64_t generation) {
    std::lock_guard<std::mutex> transfer(myTransferLock);
    // Lets the old transfer end if its remaining bytes are already here, since removing an
    // unfinished one costs its connection. It must come before myRequestGeneration changes, so
    // that it goes by the old request's abort state.
    FinishIfArrived();
    // libcurl reads the POST body from myRequest without copying it, so the old transfer is
    // detached before that is overwritten.
    Detach();
    myRequest = std::move(request);
    myPendingBody.clear();
    myPendingOffset = 0;
    myDone = false;
    ResetResponse();
    // Not "clear the abort": an Abort that came after the caller's generation, while
    // it was setting up, still aborts this request.
    myRequestGeneration = generation;
    // The request counts as prepared even without handles; Send then reports
    // kInternetErrorInvalidHandle.
    myHasRequest = true;
    if (!myEasy)
        return;

    CURL* e = myEasy;
    // Puts all options back to their defaults, so nothing carries over from the previous request,
    // and callbacks and limits have to be set again below.
    curl_easy_reset(e);  // keeps the connection and TLS session caches
    curl_easy_setopt(e, CURLOPT_URL, myRequest.url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "HttpClient");
    // Keeps libcurl from using signals for its time-outs, which would not work in a process with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Removing the handle from the multi handle (an abort, the next request) must not
    // wait for the threaded resolver to finish a slow name lookup; the lookup thread
    // is left to end on its own.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    if (myRequest.isPost) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, myRequest.body.c_str());
        // The explicit size lets the body contain zero bytes; otherwise libcurl would measure it
        // with strlen.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(myRequest.body.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (!myRequest.referrer.empty())
        curl_easy_setopt(e, CURLOPT_REFERER, myRequest.referrer.c_str());
    switch (myRequest.proxyMode) {
        case ProxyMode::kPreconfigured:
            break;  // libcurl reads http_proxy, https_proxy and no_proxy
        case ProxyMode::kNamed:
            curl_easy_setopt(e, CURLOPT_PROXY, myRequest.proxyName.c_str());
            curl_easy_setopt(e, CURLOPT_NOPROXY, "");  // no bypass list, whatever no_proxy says
            break;
        case ProxyMode::kDirect:
            curl_easy_setopt(e, CURLOPT_PROXY, "");  // also ignores the environment
            break;
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, myRequest.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A redirect may not lead elsewhere than HTTP(S), and credentials stay with the
    // host they were given for (libcurl's default, kept on purpose).
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // A value of 0 means libcurl's own default limit for connecting, not an unlimited wait.
    curl_easy_setopt(
        e, CURLOPT_CONNECTTIMEOUT_MS,
        myRequest.connectTimeoutMs > 0 ? static_cast<long>(myRequest.connectTimeoutMs) : 0L);
    if (myRequest.platformAuthentication) {
        // With several methods allowed, libcurl first asks without credentials and then picks one
        // the server offers. That is why FinalHeadersArrived does not take a 401 as final in this
        // mode.
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    // Authorization goes to the server only, Proxy-Authorization to the proxy only.
    curl_easy_setopt(e, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    const std::string& caFile = myRequest.trustedCertificateFile.empty()
                                    ? myDefaultCaFile
                                    : myRequest.trustedCertificateFile;
    if (!caFile.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &CurlSession::OnSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlSession::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlSession::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlSession::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    // OnProgress is not called unless the progress meter is switched on like this.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
}

// Sends the prepared request and returns 0 once a response is there, whatever its status; a 404 is
// not an error here. It may be called again for the same request, for example with credentials,
// and then starts over with an empty response and body.
std::uint32_t CurlSession::Send(const CurlSendOptions& options) {
    std::lock_guard<std::mutex> transfer(myTransferLock);
    if (!myEasy || !myMulti)
        return kInternetErrorInvalidHandle;
    if (Aborted() || !myHasRequest)
        return kInternetErrorConnectionAborted;
    // As in Prepare, this gives the previous exchange a chance to end with its connection intact,
    // so that a repeated send can use it again.
    FinishIfArrived();
    Detach();

    CURL* e = myEasy;
    // libcurl uses the lists without copying them, so they are freed only now that the handle is
    // detached.
    curl_slist_free_all(myServerHeaders);
    curl_slist_free_all(myProxyHeaders);
    curl_slist* noCache = nullptr;
    for (const char* line : kNoCacheHeaders) noCache = Append(noCache, line);
    myServerHeaders = MakeList(options.serverHeaders, noCache);
    myProxyHeaders = MakeList(options.proxyHeaders);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, myServerHeaders);
    curl_easy_setopt(e, CURLOPT_PROXYHEADER, myProxyHeaders);
    const bool platform = myRequest.platformAuthentication;
    // Null clears what an earlier Send set, so a request without a user does not go out with old
    // credentials.
    curl_easy_setopt(e, CURLOPT_USERNAME,
                     platform && !options.user.empty() ? options.user.c_str() : nullptr);
    curl_easy_setopt(e, CURLOPT_PASSWORD,
                     platform && !options.user.empty() ? options.password.c_str() : nullptr);
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME,
                     platform && !options.proxyUser.empty() ? options.proxyUser.c_str() : nullptr);
    curl_easy_setopt(
        e, CURLOPT_PROXYPASSWORD,
        platform && !options.proxyUser.empty() ? options.proxyPassword.c_str() : nullptr);

    // The certificate checks are made by OnVerifyCertificate; a connection made with
    // relaxed checks is neither kept nor resumed, so no strict request inherits it.
    myIgnoreFlags = options.ignoreFlags;
    myFirstVerifyError = X509_V_OK;
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The host name is compared by libcurl and not in OnVerifyCertificate, so ignoring it has to
    // be done here; 2 demands a match.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, (myIgnoreFlags & kIgnoreCertName) ? 0L : 2L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, myIgnoreFlags ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, myIgnoreFlags ? 0L : 1L);

    ResetResponse();
    myPendingBody.clear();
    myPendingOffset = 0;
    myBodyStarted = false;
    myDone = false;
    myResult = CURLE_OK;
    // If this fails, myAttached stays false and ReadBody answers kInternetErrorInvalidHandle.
    if (curl_multi_add_handle(myMulti, e) != CURLM_OK)
        return kInternetErrorInternal;
    myAttached = true;
    myLastActivityMs = NowMs();

    const std::uint32_t error = Drive(Until::kResponse);
    if (error)
        return error;
    // Drive also returns 0 for a transfer that ended badly, so its result is examined here.
    if (myDone && myResult != CURLE_OK) {
        // The answer is there; what went wrong after its headers (a reset, a short
        // body) is the body read's to report.
        if (FinalHeadersArrived())
            return 0;
        // A proxy that refuses the tunnel still answered: its 407 is the response.
        long connectCode = 0;
        curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        // The second test makes sure that the stored headers are those of the 407 itself.
        if (connectCode == 407 && StatusCode() == 407)
            return 0;
        return MapResult(myResult);
    }
    // The handle stays attached, even when the transfer is done; ReadBody depends on that.
    return 0;
}

// Returns as soon as it has some bytes, so count may be less than size. A result of 0 with a count
// of 0 means the end of the body, provided size was not 0.
std::uint32_t CurlSession::ReadBody(char* buffer, std::size_t size, std::size_t* count) {
    *count = 0;
    std::lock_guard<std::mutex> transfer(myTransferLock);
    if (Aborted())
        return kInternetErrorConnectionAborted;
    if (!myHasRequest || !myAttached)
        return kInternetErrorInvalidHandle;
    // Restarts the silence period, so the time the caller took between two calls does not count
    // towards the time-out.
    myLastActivityMs = NowMs();
    for (;;) {
        const std::size_t available = myPendingBody.size() - myPendingOffset;
        if (available > 0) {
            // With 10 bytes pending and a size of 4, three calls give 4, 4 and 2; the last one
            // empties the buffer and resets the offset.
            const std::size_t n = std::min(available, size);
            std::memcpy(buffer, myPendingBody.data() + myPendingOffset, n);
            myPendingOffset += n;
            if (myPendingOffset == myPendingBody.size()) {
                myPendingBody.clear();
                myPendingOffset = 0;
            }
            *count = n;
            return 0;
        }
        if (size == 0)
            return 0;
        // Comes after the pending bytes, so what arrived before a failure is delivered first and
        // the error is reported by a later call.
        if (myDone)
            return myResult == CURLE_OK ? 0 : MapResult(myResult);
        if (const std::uint32_t error = Drive(Until::kBodyData))
            return error;
    }
}

// Raises the counter before waking the poll, so that the woken loop sees the abort. It must not
// take the transfer lock, which the waiting thread holds. A wake-up between two polls is not lost:
// the next poll returns at once. The returned generation is of the kind Prepare takes.
std::uint64_t CurlSession::Abort() {
    const std::uint64_t generation = ++myAbortGeneration;
    std::lock_guard<std::mutex> handles(myHandleLock);
    if (myMulti)
        curl_multi_wakeup(myMulti);
    return generation;
}

// Decides whether the stored headers belong to the answer the caller will get, or to a step that
// libcurl goes on from by itself. Being too generous here would make Send return a redirect or a
// challenge as the result.
bool CurlSession::FinalHeadersArrived() const {
    int status = 0;
    bool complete = false;
    {
        // Copies both fields and releases the lock, because ResponseHeader takes the same one
        // further down.
        std::lock_guard<std::mutex> response(myResponseLock);
        status = myStatus;
        complete = myHeadersComplete;
    }
    // A 1xx status is interim and the real response follows.
    if (!complete || status < 200)
        return false;
    // libcurl counts the status of the server's answers only, not the proxy's answer
    // to CONNECT (whose headers also pass through OnHeader).
    long responseCode = 0;
    // After a proxy accepts a tunnel, myStatus is 200 but the code here is still 0, so the two
    // differ.
    if (curl_easy_getinfo(myEasy, CURLINFO_RESPONSE_CODE, &responseCode) != CURLE_OK ||
        responseCode != status)
        return false;
    // A 3xx without Location, such as 304, leads nowhere and is final.
    if (myRequest.followRedirects && status >= 300 && status <= 399 && ResponseHeader("Location"))
        return false;  // libcurl goes on to the new location
    // libcurl answers these itself with the credentials; its last one ends with a
    // body or the end of the transfer.
    if (myRequest.platformAuthentication && (status == 401 || status == 407))
        return false;
    return true;
}

// Alternates between letting libcurl work and waiting for the network. It returns 0 when the goal
// is reached or the transfer has ended, so callers must look at myDone and myResult; other values
// are an abort, a time-out or an internal error.
std::uint32_t CurlSession::Drive(Until until) {
    for (;;) {
        if (Aborted())
            return kInternetErrorConnectionAborted;
        if (!Perform())
            return kInternetErrorInternal;
        // Checked again because the abort may have come during Perform, and would otherwise pass
        // for an ordinary end of the transfer.
        if (Aborted())
            return kInternetErrorConnectionAborted;
        if (myDone)
            return 0;
        int ready = 0;
        // Body bytes also prove that the response is final: the last 401 that libcurl accepts is
        // recognised this way, although FinalHeadersArrived turns it down.
        if (until == Until::kResponse && (myBodyStarted || FinalHeadersArrived())) {
            // The response is there; take along what else has already arrived. The
            // rest of the body, if any, is ReadBody's to wait for.
            if (myPendingBody.size() >= kReadAheadLimit)
                return 0;
            // Polls without waiting: nothing ready means the data that has arrived is used up.
            curl_multi_poll(myMulti, nullptr, 0, 0, &ready);
            if (ready == 0)
                return 0;
            continue;
        }
        if (until == Until::kBodyData && myPendingBody.size() > myPendingOffset)
            return 0;
        int waitMs = kIdlePollMs;
        // A negative time-out waits without limit, in slices of kIdlePollMs.
        if (myRequest.receiveTimeoutMs >= 0) {
            // Measures the silence since the last header or body bytes, not the length of the
            // whole transfer, so a slow but steady answer does not time out.
            const std::uint64_t silent = NowMs() - myLastActivityMs;
            if (silent >= static_cast<std::uint64_t>(myRequest.receiveTimeoutMs))
                return kInternetErrorTimeout;
            // Having passed the test above, the difference is positive. With a time-out of 2500 ms
            // and no data the waits are about 1000, 1000 and 500 ms.
            waitMs = static_cast<int>(
                std::min<std::uint64_t>(myRequest.receiveTimeoutMs - silent, kIdlePollMs));
        }
        curl_multi_poll(myMulti, nullptr, 0, waitMs, &ready);
    }
}

// Runs the callbacks for whatever can be done now and notes the end of the transfer. False means
// the multi handle itself failed; a failed request still returns true and leaves its code in
// myResult.
bool CurlSession::Perform() {
    int running = 0;
    if (curl_multi_perform(myMulti, &running) != CURLM_OK)
        return false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(myMulti, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        myDone = true;
        myResult = message->data.result;
        long opened = 0;
        // The count is 0 when an existing connection was used, and above 1 when redirects needed
        // several.
        if (curl_easy_getinfo(myEasy, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK)
            myConnectionsOpened += opened;
    }
    return true;
}

// The flag makes a second call harmless. Afterwards libcurl no longer uses the request body or the
// header lists, so they may be changed or freed.
void CurlSession::Detach() {
    if (!myAttached)
        return;
    curl_multi_remove_handle(myMulti, myEasy);
    myAttached = false;
}

// Body bytes that arrive here land in myPendingBody; both callers clear it afterwards.
void CurlSession::FinishIfArrived() {
    // Up to a bounded number of rounds, so that a peer that keeps streaming cannot
    // hold us here.
    for (int round = 0; round < 64 && myAttached && !myDone && !Aborted(); ++round) {
        if (!Perform())
            return;
        if (myDone)
            return;
        int ready = 0;
        curl_multi_poll(myMulti, nullptr, 0, 0, &ready);
        if (ready == 0)
            return;
    }
}

// Picks the most telling cause first. An abort can surface as several libcurl codes, so it is
// tested before them, and a recorded certificate error says more than the general TLS failure it
// leads to.
std::uint32_t CurlSession::MapResult(int code) const {
    if (Aborted())
        return kInternetErrorConnectionAborted;
    if (myFirstVerifyError != X509_V_OK)
        return CertificateError(myFirstVerifyError);
    switch (static_cast<CURLcode>(code)) {
        case CURLE_OK:
            return 0;
        case CURLE_OPERATION_TIMEDOUT:
            return kInternetErrorTimeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kInternetErrorNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return kInternetErrorCannotConnect;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR:
            return kInternetErrorConnectionAborted;
        case CURLE_PEER_FAILED_VERIFICATION:
            // No verification error was recorded if this point is reached, so the chain was
            // accepted and the host name refused: the result is kInternetErrorCertNameInvalid.
            return CertificateError(myFirstVerifyError);
        case CURLE_SSL_CONNECT_ERROR:
            return kInternetErrorSecurityChannel;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return kInternetErrorInvalidServerResponse;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return kInternetErrorConnectionReset;
        case CURLE_TOO_MANY_REDIRECTS:
            return kInternetErrorRedirectFailed;
        case CURLE_URL_MALFORMAT:
            return kInternetErrorInvalidUrl;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kInternetErrorUnrecognizedScheme;
        default:
            return kInternetErrorInternal;
    }
}

void CurlSession::ResetResponse() {
    std::lock_guard<std::mutex> response(myResponseLock);
    myStatus = 0;
    myStatusText.clear();
    myVersion.clear();
    myHeaders.clear();
    myHeadersComplete = false;
}

int CurlSession::StatusCode() const {
    std::lock_guard<std::mutex> response(myResponseLock);
    return myStatus;
}

std::string CurlSession::StatusText() const {
    std::lock_guard<std::mutex> response(myResponseLock);
    return myStatusText;
}

std::string CurlSession::HttpVersion() const {
    std::lock_guard<std::mutex> response(myResponseLock);
    return myVersion;
}

// Returns the first header of that name, ignoring case, without the blanks before its value. Later
// headers with the same name are not looked at.
std::optional<std::string> CurlSession::ResponseHeader(std::string_view name) const {
    std::lock_guard<std::mutex> response(myResponseLock);
    for (const auto& line : myHeaders) {
        // For "Location" the colon has to be at index 8; the size test keeps that index inside the
        // line and stops "Location-X" from matching.
        if (line.size() <= name.size() || line[name.size()] != ':')
            continue;
        if (strncasecmp(line.data(), name.data(), name.size()) != 0)
            continue;
        std::string_view value(line);
        value.remove_prefix(name.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::string CurlSession::RawHeaders() const {
    std::lock_guard<std::mutex> response(myResponseLock);
    if (myStatus == 0)
        return {};
    std::string text = myVersion + " " + std::to_string(myStatus);
    if (!myStatusText.empty())
        text += " " + myStatusText;
    text += "\r\n";
    for (const auto& line : myHeaders) text += line + "\r\n";
    return text + "\r\n";
}

// libcurl passes one complete header line per call, including the status lines and the empty line
// at the end of a block. Returning anything but the full length would end the transfer.
std::size_t CurlSession::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* session = static_cast<CurlSession*>(self);
    const std::size_t length = size * count;
    const std::string line = TrimLineEnd(std::string_view(data, length));
    session->myLastActivityMs = NowMs();
    std::lock_guard<std::mutex> response(session->myResponseLock);
    // A search from the back limited to position 0 is a test for the prefix.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a 1xx, a redirect, an answered challenge or a tunnel).
        session->myHeaders.clear();
        session->myHeadersComplete = false;
        const std::size_t space = line.find(' ');
        session->myVersion = line.substr(0, space);
        session->myStatus = 0;
        session->myStatusText.clear();
        if (space != std::string::npos) {
            const std::size_t codeEnd = line.find(' ', space + 1);
            // Without a second space codeEnd is npos and the count becomes very large; substr then
            // takes the rest of the line.
            const std::string code = line.substr(space + 1, codeEnd - space - 1);
            int status = 0;
            for (char c : code) {
                // The bound on status is tested before the next digit is added, so a long run of
                // digits cannot overflow; it gives 0, as a non-digit does.
                if (c < '0' || c > '9' || status > 999) {
                    status = 0;
                    break;
                }
                status = status * 10 + (c - '0');
            }
            session->myStatus = status;
            if (codeEnd != std::string::npos)
                session->myStatusText = line.substr(codeEnd + 1);
        }
    } else if (line.empty()) {
        session->myHeadersComplete = true;
    } else {
        session->myHeaders.push_back(line);
    }
    return length;
}

// Collects body bytes for ReadBody. The buffer needs no lock of its own, since this runs inside
// Perform and its callers hold the transfer lock.
std::size_t CurlSession::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* session = static_cast<CurlSession*>(self);
    if (session->Aborted())
        return 0;  // ends the transfer with a write error
    session->myPendingBody.append(data, size * count);
    session->myBodyStarted = true;
    session->myLastActivityMs = NowMs();
    return size * count;
}

int CurlSession::OnProgress(void* self, long long, long long, long long, long long) {
    // A nonzero result makes libcurl stop, which also covers phases in which no body arrives.
    return static_cast<CurlSession*>(self)->Aborted() ? 1 : 0;
}

// Called for each new TLS context before its handshake. The verify callback gets no user pointer,
// so the session is attached to the context for it to find.
int CurlSession::OnSslContext(CURL*, void* sslContext, void* self) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_ex_data(context, SslContextIndex(), self);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &CurlSession::OnVerifyCertificate);
    return CURLE_OK;
}

int CurlSession::OnVerifyCertificate(int preverifyOk, x509_store_ctx_st* store) {
    // OpenSSL accepted this certificate, so there is nothing to decide.
    if (preverifyOk)
        return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* session = ssl ? static_cast<CurlSession*>(
                              SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslContextIndex()))
                        : nullptr;
    const int error = X509_STORE_CTX_get_error(store);
    if (!session)
        return 0;
    if (Ignores(session->myIgnoreFlags, error)) {
        // Returning 1 alone continues the handshake but leaves the error as the final verification
        // result, which libcurl checks afterwards and would refuse.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    // Keeps the first refusal for MapResult, since libcurl's own code does not say which check
    // failed. The 0 below ends the handshake.
    if (session->myFirstVerifyError == X509_V_OK)
        session->myFirstVerifyError = error;
    return 0;
}

}  // namespace vjm
