/*
 * Carries out one request at a time from URL to HRESULT. OpenURL aborts the previous transfer,
 * takes the URL apart, prepares the session and raises a numbered ticket for the connection
 * thread. That thread runs SendLoop, which sends, answers 401 and 407 challenges and repeats until
 * an answer stands or the send fails. Its 0 or 1 goes back through the worker's exitCode and its
 * error number through myLastSendError. SendRequest waits for both, and OpenURL turns them, or the
 * status code, into a result and an error text.
 */
#include "http/HttpClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include "diagnostics/Log.h"
#include "http/InternetErrors.h"
#include "http/PageTitle.h"

namespace vjm {
namespace {

// Longest challenge or Authentication-Info header the send loop takes.
constexpr std::size_t kMaxAuthenticationHeader = 65535;
// A server that keeps declaring our nonce stale is given up on after this many.
constexpr int kMaxStaleChallenges = 5;
// How long an abandoned request may take to notice that its handles are closed.
constexpr std::uint32_t kThreadEndWaitMs = 60000;
// Size of the one piece of an error page that OpenURL reads for its title. A title that lies
// further on is not found, and the text with the status code is used instead.
constexpr std::size_t kErrorPageBytes = 2048;

// Any negative time-out, such as the -1 of the properties, means no limit; 0 stays 0.
std::uint32_t WaitTime(std::int32_t timeoutMs) {
    return timeoutMs < 0 ? kInfinite : static_cast<std::uint32_t>(timeoutMs);
}

// Logs "<prefix> <text>" or, when the error has no text, "<prefix>: <code>".
void LogPlatformError(const char* function, const char* prefix, std::uint32_t error) {
    if (const char* text = InternetErrorText(error))
        VJM_LOG_ERROR(function, "%s %s", prefix, text);
    else
        VJM_LOG_ERROR(function, "%s: %u", prefix, error);
}

// Returns "" both for a part the URL does not have and for a failed call, so callers cannot tell
// the two apart. The text belongs to libcurl: it is copied first and then given back with
// curl_free.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

// Picks OpenURL's result from the last send error. The Digest refusal is an HRESULT that SendLoop
// stored in the same variable as the error numbers, so it passes through as it is. Whatever is not
// singled out here, 0 included, becomes HTTPCLIENT_E_SEND_FAILED.
HRESULT SendResult(std::uint32_t lastSendError) {
    if (lastSendError == static_cast<std::uint32_t>(HTTPCLIENT_E_DIGEST_REQUIRED))
        return HTTPCLIENT_E_DIGEST_REQUIRED;
    if (lastSendError == kInternetErrorInvalidCa)
        return HTTPCLIENT_E_UNTRUSTED_CA;
    return HTTPCLIENT_E_SEND_FAILED;
}

}  // namespace

// The connection thread: runs one send loop per ticket. Tickets make a late end of
// an abandoned request harmless to the next one's wait. Both sides spin briefly
// before they sleep: a request on loopback takes about as long as two thread
// wake-ups, and a PTZ sender sends its requests back to back.
struct HttpClient::ConnectionWorker {
    static constexpr auto kOwnerSpin = std::chrono::microseconds(300);
    static constexpr auto kWorkerSpin = std::chrono::microseconds(200);

    std::mutex lock;
    std::condition_variable wake;             // a new ticket or stop
    std::condition_variable done;             // a ticket completed
    std::atomic<std::uint64_t> requested{0};  // written under lock
    std::atomic<std::uint64_t> completed{0};  // written under lock
    std::uint32_t exitCode = 0;               // of the completed ticket; lock
    bool stop = false;                        // lock
    Thread thread;

    // Polls without the lock, so `ready` may read only atomics. It is asked before the clock is,
    // so even a limit of 0 gives it one chance.
    template <typename Ready>
    static bool Spin(std::chrono::microseconds limit, Ready ready) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
        return true;
    }

    // Waits until `ticket` has completed; false on time-out.
    bool WaitCompleted(std::uint64_t ticket, std::uint32_t timeoutMs) {
        // Compares with >= because ticket numbers only grow. If ticket 4 was abandoned and ends
        // late, completed becomes 4, and an owner that waits for ticket 5 goes on waiting.
        const auto finished = [&] { return completed.load() >= ticket; };
        // The spin is part of the time-out and never longer than it: 5000 ms gives 300
        // microseconds here and leaves 4999.7 ms for the sleep below, while 0 ms gives no spin at
        // all.
        const auto spin = std::min<std::chrono::microseconds>(
            kOwnerSpin, std::chrono::milliseconds(timeoutMs == kInfinite ? 2 : timeoutMs));
        if (Spin(spin, finished))
            return true;
        // The worker stores `completed` under this lock, and the waits below test it again before
        // they sleep. A ticket that ends between the spin and the sleep is therefore not missed.
        std::unique_lock<std::mutex> hold(lock);
        if (timeoutMs == kInfinite) {
            done.wait(hold, finished);
            return true;
        }
        return done.wait_for(hold, std::chrono::milliseconds(timeoutMs) - spin, finished);
    }

    // Body of the connection thread. The lock is held except while it spins and while the send
    // loop runs. It returns only when stop is set and no ticket is open, so a ticket raised before
    // the stop is still served.
    std::uint32_t Run(HttpClient& client) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            const auto pending = [this] { return requested.load() > completed.load(); };
            if (!pending()) {
                // The spin runs unlocked so that SendRequest can raise a ticket meanwhile. It does
                // not look at `stop`; the wait below does, so a stop is noticed at most one spin
                // later.
                hold.unlock();
                Spin(kWorkerSpin, pending);
                hold.lock();
            }
            wake.wait(hold, [&] { return stop || pending(); });
            if (!pending())
                return 0;  // stop
            const std::uint64_t ticket = requested.load();
            // Released for the whole send loop: WaitCompleted needs this lock to sleep and to time
            // out while the request is still running.
            hold.unlock();
            const std::uint32_t code = client.SendLoop();
            hold.lock();
            // The exit code is set before the ticket counts as completed, as an owner that spins
            // may see the new `completed` at once. It then takes the lock to read the code.
            exitCode = code;
            completed.store(ticket);
            done.notify_all();
        }
    }
};

HttpClient::HttpClient(bool showLoginDialog, bool suppressUntrustedCertificateAlert,
                       bool allowUntrustedCertificate, bool rejectInvalidCertificatesAttributes)
    : myShowLoginDialog(showLoginDialog),
      mySuppressUntrustedCertificateAlert(suppressUntrustedCertificateAlert),
      myAllowUntrustedCertificate(allowUntrustedCertificate),
      myRejectInvalidCertificatesAttributes(rejectInvalidCertificatesAttributes) {}

HttpClient::~HttpClient() {
    // The order matters. The abort makes a blocked send return, so that the worker can leave
    // SendLoop and see `stop`; without it the unlimited Join below could last as long as the
    // transfer.
    CloseHandles();
    StopDataThread(true);
    if (myConnectionWorker) {
        {
            std::lock_guard<std::mutex> hold(myConnectionWorker->lock);
            myConnectionWorker->stop = true;
        }
        myConnectionWorker->wake.notify_all();
        myConnectionWorker->thread.Join(kInfinite);
    }
    std::lock_guard<std::mutex> hold(myDataThreadLock);
    for (auto& thread : myAbandonedThreads) thread->Join(kInfinite);
}

// True when the client answers challenges itself instead of libcurl. Enforced Digest alone brings
// this about only for plain http; over https it takes myInternalAuth. The result depends on
// myIsHttps, so it is valid only once InterpretURL has run for the current URL.
bool HttpClient::OwnAuthentication() const {
    return !myShowLoginDialog && (myInternalAuth || (!myIsHttps && myEnforceDigestAuth));
}

HRESULT HttpClient::OpenURL(std::string_view url, std::uint32_t* status, std::string* errorText,
                            const char* referrer, bool isPost, const char* body) {
    if (!status)
        return E_POINTER;
    *status = 200;
    // This request belongs to the abort generation our own close opens: a Close from
    // another thread from now on, even before the transfer is prepared, aborts it.
    const std::uint64_t generation = CloseHandles();
    // Called without myConnectionLock, because an override may call Close, which takes that lock.
    BeforeRequestPrepared();

    CurlRequest request;
    if (myUsePreconfiguredProxy)
        request.proxyMode = ProxyMode::kPreconfigured;
    else if (!myProxyName.empty())
        request.proxyMode = ProxyMode::kNamed;
    else
        request.proxyMode = ProxyMode::kDirect;
    request.proxyName = myProxyName;

    std::unique_lock<std::mutex> connection(myConnectionLock);
    std::uint32_t openError = 0;
    if (!mySession.Open(&openError)) {
        LogPlatformError("OpenURL", "IOpen fail", openError);
        VJM_LOG_ERROR("OpenURL", "InternetOpen fail, e=%d", static_cast<int>(openError));
        return E_FAIL;
    }
    request.receiveTimeoutMs = myNetTimeout;
    if (!InterpretURL(url))
        return E_FAIL;
    // libcurl connects with the first send; the connect time-out goes with the request.
    request.connectTimeoutMs = myNetTimeout;

    // Has to follow InterpretURL, which sets myIsHttps for this URL; earlier it would judge by the
    // scheme of the previous request.
    const bool noPlatformAuth =
        (!myIsHttps && myEnforceDigestAuth) || (!myShowLoginDialog && myInternalAuth);
    // InterpretURL lets libcurl accept schemes it does not know, so that they are refused here
    // with a message of their own.
    if (myScheme != "http" && myScheme != "https") {
        VJM_LOG_ERROR("OpenURL", "Internet scheme not HTTP or HTTPS");
        return E_FAIL;
    }
    request.url = myRequestUrl;
    request.isPost = isPost;
    if (referrer)
        request.referrer = referrer;
    if (body)
        request.body = body;
    request.followRedirects = !myNoRedirect;
    request.platformAuthentication = !noPlatformAuth;
    request.trustedCertificateFile = myTrustedCertificateFile;
    mySession.Prepare(std::move(request), generation);
    // SendLoop takes this lock on the connection thread. If it were still held during SendRequest,
    // the send could not start and the wait would run into its time-out.
    connection.unlock();

    std::uint32_t failure = 0;
    if (!SendRequest(body, &failure)) {
        if (errorText)
            *errorText = FailureText(failure);
        // The text comes from `failure`, the result from myLastSendError. After a time-out the
        // text names the time-out, while the result follows what the aborted send loop left
        // behind.
        return SendResult(myLastSendError);
    }

    connection.lock();
    const int code = mySession.StatusCode();
    if (code <= 0) {
        LogPlatformError("OpenURL", "HttpQueryInfo fail", kInternetErrorHeaderNotFound);
        VJM_LOG_ERROR("OpenURL", "HttpQueryInfo fail, e=%d",
                      static_cast<int>(kInternetErrorHeaderNotFound));
        return E_FAIL;
    }
    *status = static_cast<std::uint32_t>(code);
    // CloseHandles waits for this lock, so holding it while the error page is read would keep a
    // Close from another thread waiting.
    connection.unlock();

    if (code == 401) {
        VJM_LOG_TRACE("OpenURL", "acc denied");
        // Refused credentials must read as such where the error reaches a person.
        if (errorText)
            *errorText = "HTTP error code: 401";
        return E_ACCESSDENIED;
    }
    if (code >= 200 && code <= 299)
        return S_OK;

    VJM_LOG_ERROR("OpenURL", "HTTP status ret = %d", code);
    if (errorText) {
        char page[kErrorPageBytes + 1] = {};
        std::uint32_t count = 0;
        if (Failed(GetDataChunk(kErrorPageBytes, page, &count)))
            count = 0;
        // The buffer has one byte more than is asked for, so the zero fits even when count is
        // 2048. When the read failed count is 0, the title is empty and a 404 gives "HTTP error
        // code: 404".
        page[count] = '\0';
        std::string title = ExtractPageTitle(std::string_view(page, count));
        *errorText = title.empty() ? "HTTP error code: " + std::to_string(code) : std::move(title);
    }
    return E_FAIL;
}

bool HttpClient::InterpretURL(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    CURLUcode rc =
        parsed ? curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)
               : CURLUE_OUT_OF_MEMORY;
    if (rc != CURLUE_OK) {
        VJM_LOG_ERROR("interpret url", "InternetCrackUrl fail, e=%d",
                      static_cast<int>(kInternetErrorInvalidUrl));
        return false;
    }
    myScheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    myHost = UrlPart(parsed.get(), CURLUPART_HOST);
    // With CURLU_DEFAULT_PORT an http URL without a port gives 80 and an https one 443. A scheme
    // without a known default gives "", which becomes 0 because std::stoul would throw on it.
    const std::string port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    myPort = static_cast<std::uint16_t>(port.empty() ? 0 : std::stoul(port));
    myIsHttps = myScheme == "https";
    const std::string query = UrlPart(parsed.get(), CURLUPART_QUERY);
    // Path and query are kept as they stand in the URL, not decoded: the Digest response is a hash
    // over this text, and the server computes it over the request line it receives.
    myRequestPath = UrlPart(parsed.get(), CURLUPART_PATH);
    if (!query.empty())
        myRequestPath += "?" + query;
    // Credentials always come from the properties, never from the URL.
    curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);
    myRequestUrl = UrlPart(parsed.get(), CURLUPART_URL);
    return true;
}

// Hands the prepared request to the connection thread and waits for its end. Call it without
// myConnectionLock and after Prepare. False means that no usable answer came; true only that the
// send loop accepted one, whatever its status, so a 401 or 500 also gives true.
bool HttpClient::SendRequest(const char* body, std::uint32_t* failure) {
    // Set before the ticket is raised under the worker's lock, which is what makes it visible to
    // the connection thread. SendLoop uses it only to choose between GET and POST.
    myRequestBody = body ? body : "";
    *failure = kInternetErrorInternal;
    if (!myConnectionWorker) {
        auto worker = std::make_unique<ConnectionWorker>();
        ConnectionWorker* w = worker.get();
        const HRESULT started = w->thread.Start([this, w] { return w->Run(*this); });
        if (Failed(started)) {
            VJM_LOG_ERROR("conn thread", "thread creation fail, e=%d", errno);
            return false;
        }
        // Kept only once the thread runs, so after a failed start the next request tries again.
        // The thread holds the plain pointer w, which stays valid because the move changes the
        // owner and not the object's address.
        myConnectionWorker = std::move(worker);
    }
    ConnectionWorker& worker = *myConnectionWorker;
    std::uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> hold(worker.lock);
        ticket = worker.requested.load() + 1;
        worker.requested.store(ticket);
    }
    worker.wake.notify_one();

    bool ended = false;
    do {
        // myNetTimeout limits the whole exchange here, with every repeat after a 401 or 407, and
        // not each single send.
        ended = worker.WaitCompleted(ticket, WaitTime(myNetTimeout));
    } while (!ended && myDialogShowing);
    if (!ended) {
        VJM_LOG_ERROR("conn thread", "timeout when sending request");
        *failure = kInternetErrorTimeout;  // whatever the aborted send loop then reports
        // Returns once SendLoop has let go of the connection lock. The wait after it gives the
        // worker time to mark the ticket completed; its result does not matter, since the next
        // request waits for a higher number.
        CloseHandles();
        worker.WaitCompleted(ticket, kThreadEndWaitMs);
        return false;
    }
    std::uint32_t exitCode = 0;
    {
        std::lock_guard<std::mutex> hold(worker.lock);
        exitCode = worker.exitCode;
    }
    // 0 can come with an error number of 0, when SendLoop refuses an answer it did receive.
    // FailureText then falls back on the status code.
    if (exitCode == 0) {
        *failure = myLastSendError.load();
        VJM_LOG_ERROR("conn thread", "HttpSendRequest fail, e=%d", static_cast<int>(*failure));
        return false;
    }
    *failure = 0;
    return true;
}

// Tests the Digest refusal first, because it is an HRESULT and not one of the numbers
// InternetErrorSummary is given.
std::string HttpClient::FailureText(std::uint32_t failure) const {
    if (failure == static_cast<std::uint32_t>(HTTPCLIENT_E_DIGEST_REQUIRED))
        return "The server does not offer Digest authentication";
    if (failure != 0)
        return InternetErrorSummary(failure);
    // The send loop gave up on an answer it got (a Digest proxy challenge).
    if (const int status = mySession.StatusCode(); status > 0)
        return "HTTP error code: " + std::to_string(status);
    return "The request failed";
}

// Runs on the connection thread and holds myConnectionLock to the end, which is how CloseHandles
// can wait for it. Returns 1 when the last send got an answer, even a 401, and 0 when it failed or
// the answer is refused outright.
std::uint32_t HttpClient::SendLoop() {
    std::lock_guard<std::mutex> connection(myConnectionLock);
    myDialogShowing = false;
    const bool own = OwnAuthentication();
    const char* method = myRequestBody.empty() ? "GET" : "POST";

    CurlSendOptions options;
    // libcurl's own Basic and Digest answer with these; unused under own authentication.
    options.user = myStreamUser;
    options.password = myStreamPassword;
    options.proxyUser = myProxyUser;
    options.proxyPassword = myProxyPassword;
    // Both start empty for each request, so under own authentication the first send carries no
    // credentials and the server's challenge has to come first. Only myAuthenticationState
    // outlives the request.
    std::string authorization, proxyAuthorization;  // one header each, replaced on retry

    int count401 = 0, count407 = 0, staleCount = 0;
    int lastStatus = 0;
    std::uint32_t decision = kInternetErrorForceRetry;
    bool sent = false;
    for (;;) {
        options.serverHeaders.clear();
        options.proxyHeaders.clear();
        if (!authorization.empty())
            options.serverHeaders.push_back(authorization);
        if (!proxyAuthorization.empty())
            options.proxyHeaders.push_back(proxyAuthorization);

        std::uint32_t error = mySession.Send(options);
        sent = error == 0;
        // A certificate error that the settings allow is answered by one more send at once. That
        // send ignores every kind they allow, not just the one reported, so a certificate with
        // both a wrong date and a wrong name needs one repeat. The flags stay in `options` for
        // later rounds but end with this request.
        if ((myAllowUntrustedCertificate && error == kInternetErrorInvalidCa) ||
            (!myRejectInvalidCertificatesAttributes &&
             (error == kInternetErrorCertDateInvalid || error == kInternetErrorCertNameInvalid))) {
            if (myAllowUntrustedCertificate)
                options.ignoreFlags |= kIgnoreUnknownCa;
            if (!myRejectInvalidCertificatesAttributes)
                options.ignoreFlags |= kIgnoreCertDate | kIgnoreCertName;
            error = mySession.Send(options);
            sent = error == 0;
        }
        myLastSendError = error;
        // A send without an answer leaves lastStatus at the value of the round before.
        if (const int status = mySession.StatusCode(); status > 0)
            lastStatus = status;
        if (own) {
            // Read after each send, also a successful one: a nextnonce in it is kept in the state
            // until a later Digest answer uses it.
            const auto info = mySession.ResponseHeader("Authentication-Info");
            if (info && info->size() <= kMaxAuthenticationHeader)
                ParseAuthenticationInfo(myAuthenticationState, *info);
        }

        bool end = false;
        if (lastStatus == 401) {
            ++count401;
            if (!own) {
                options.user = myStreamUser;
                options.password = myStreamPassword;
            } else {
                const auto challenge = mySession.ResponseHeader("WWW-Authenticate");
                if (!challenge || challenge->size() > kMaxAuthenticationHeader) {
                    VJM_LOG_ERROR("", "HttpQueryInfo fail, e=%d",
                                  static_cast<int>(kInternetErrorHeaderNotFound));
                    // Leaving by break keeps `sent`: the 401 counts as the answer, and OpenURL
                    // reports E_ACCESSDENIED.
                    break;
                }
                const bool noCredentials = myStreamUser.empty() || myStreamPassword.empty();
                std::string value;
                if (ParseAuthenticationHeader(myAuthenticationState, *challenge) ==
                    kAuthSchemeDigest) {
                    const bool stale = IsStale(myAuthenticationState);
                    // Must come before BuildDigestAuthorization, which puts the count into its
                    // answer. The stale flag is read from the same challenge.
                    AdvanceNonceCount(myAuthenticationState);
                    // A second challenge that is not stale means the credentials were refused, and
                    // sending them again would change nothing. A stale one only rejects the nonce,
                    // so it does not end the loop here.
                    if (!stale && (count401 > 1 || noCredentials))
                        break;
                    // With a limit of 5, four stale challenges are answered and the fifth ends the
                    // loop.
                    if (stale && ++staleCount >= kMaxStaleChallenges) {
                        VJM_LOG_ERROR("", "too many stale Digest challenges (%d)", staleCount);
                        break;
                    }
                    value = BuildDigestAuthorization(myAuthenticationState, myStreamUser,
                                                     myStreamPassword, method, myRequestPath);
                    if (value.empty())
                        break;  // a challenge we cannot answer: its 401 stands
                } else {
                    if (myEnforceDigestAuth) {
                        // Reached for any challenge not recognised as Digest. The return of 0
                        // makes SendRequest fail although an answer came, and the stored code
                        // becomes both OpenURL's result and its text.
                        myLastSendError = static_cast<std::uint32_t>(HTTPCLIENT_E_DIGEST_REQUIRED);
                        return 0;
                    }
                    if (count401 > 1 || noCredentials)
                        break;
                    value = BuildBasicAuthorization(myStreamUser, myStreamPassword);
                }
                authorization = "Authorization: " + value;
            }
        } else if (lastStatus == 407) {
            ++count407;
            if (!own) {
                options.proxyUser = myProxyUser;
                options.proxyPassword = myProxyPassword;
            } else {
                const auto challenge = mySession.ResponseHeader("Proxy-Authenticate");
                if (!challenge || challenge->size() > kMaxAuthenticationHeader)
                    break;
                if (ParseAuthenticationHeader(myAuthenticationState, *challenge) !=
                    kAuthSchemeBasic) {
                    VJM_LOG_ERROR("", "Digest proxy Authentication not supported!");
                    // A break would return 1 after a successful send, and OpenURL would treat the
                    // 407 as an ordinary status. With 0 it reports HTTPCLIENT_E_SEND_FAILED and
                    // the text "HTTP error code: 407".
                    return 0;
                }
                // The proxy credentials get one try: the first 407 is answered, the second stands.
                if (count407 > 1 || myProxyUser.empty() || myProxyPassword.empty())
                    break;
                proxyAuthorization =
                    "Proxy-Authorization: " + BuildBasicAuthorization(myProxyUser, myProxyPassword);
            }
        } else {
            // Any other status ends the loop, and so does a send that failed before any status
            // came.
            decision = kErrorCancelled;  // finish
        }

        // A prompt would be the platform's login or certificate dialog. There is none
        // here, so a prompt that would be shown counts as cancelled.
        const bool promptDue =
            error == kInternetErrorInvalidCa ||
            (!own && ((count407 > 1 && lastStatus == 407) || (count401 > 1 && lastStatus == 401)));
        // Both ways out end the loop, by `end` or by the decision. Under platform authentication a
        // first 401 has count401 at 1 and is sent once more; the second brings it to 2, lands
        // here, and the 401 stands.
        if (promptDue) {
            if (!myShowLoginDialog && error != kInternetErrorInvalidCa)
                end = true;
            if (mySuppressUntrustedCertificateAlert && error == kInternetErrorInvalidCa)
                end = true;
            if (!end)
                decision = kErrorCancelled;
        }
        if (end)
            break;
        myLastSendError = error;
        if (decision == kErrorCancelled)
            break;
        // The decision still has its starting value when a 401 or 407 was just answered, so this
        // is the way to the next send with the new header.
        if (error == kInternetErrorInvalidCa || decision == kInternetErrorForceRetry)
            continue;
        break;
    }
    // Finishing would read back credentials typed into a dialog; with no dialog the
    // stored ones are still current.
    return sent ? 1 : 0;
}

// Aborts first and locks second. The other way round it would wait for a send that nothing had
// told to stop. The lock protects nothing here; getting it shows that the send loop, or a request
// being set up, has finished with the session.
std::uint64_t HttpClient::CloseHandles() {
    const std::uint64_t generation = mySession.Abort();        // a blocked send or read returns
    std::lock_guard<std::mutex> connection(myConnectionLock);  // waits for the send loop
    return generation;
}

// The abort comes first so that a blocked body read returns before the data thread is asked to
// stop.
HRESULT HttpClient::Close(bool shuttingDown) {
    CloseHandles();
    StopDataThread(shuttingDown);
    return S_OK;
}

}  // namespace vjm
