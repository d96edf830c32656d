/*
 * Plays a network PTZ camera over HTTP: it checks credentials, turns speed commands into a moving
 * position and keeps a record of what clients sent. Start binds the port and runs the server on a
 * listener thread; the library's workers then pass each request through Impl::Handle, which
 * authenticates it, applies its speeds and stores its record. Stop ends delays, lets answers in
 * flight go out and joins the threads. One mutex guards the shared state, and one condition
 * variable wakes everything that waits for it to change. A simulator can be started only once.
 */
#include "camera/CameraSimulator.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "camera/CameraRequest.h"
#include "http/Base64.h"
#include "http/HttpAuthentication.h"

namespace vjm {

namespace {

// Enough nonces for every client of a test run; the oldest are forgotten first.
constexpr std::size_t kMaxNonces = 256;
// Bounds how long Stop() waits for a connection that is half-way through a request.
constexpr time_t kReadTimeoutSeconds = 1;
// Bounds how long Stop() waits for the answers in flight to be written; only an
// answer whose write failed is never reported written.
constexpr auto kAnswerDrainTimeout = std::chrono::milliseconds(500);

// Whether this worker thread has an answer that is not yet written. A worker
// handles one request at a time, so the handler and the logger that follows it
// run on the same thread.
thread_local bool tlsAnswerPending = false;

// The clock used when the options bring none. It is monotonic, so a change of the system time
// cannot disturb positions or nonce ages.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Title and detail go into the HTML as they stand; the callers here pass fixed texts.
void SetPage(httplib::Response& res, int status, const char* title, std::string_view detail) {
    res.status = status;
    std::string page = "<html><head><title>";
    page.append(title).append("</title></head><body><h1>").append(title).append("</h1><p>");
    page.append(detail).append("</p></body></html>\n");
    res.set_content(page, "text/html");
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Exactly eight hexadecimal digits always fit into 32 bits, so CheckDigest can convert the text
// with std::stoul without an exception or a lost digit.
bool IsNonceCountText(const std::string& text) {
    return text.size() == 8 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Ends the reading side of every connection accepted on `port`, so that Stop() need not wait while
// a worker sits out the keep-alive or read time-out of an idle client. The server library gives no
// handle on its connections; they are the process's connected sockets whose local port is ours.
void ShutDownConnections(std::uint16_t port) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this directory
        // listing itself uses.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        // Fails for descriptors that are not sockets, which are passed over.
        if (getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0)
            continue;
        std::uint16_t localPort = 0;
        if (local.ss_family == AF_INET) {
            localPort = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
        } else if (local.ss_family == AF_INET6) {
            localPort = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
        }
        sockaddr_storage peer{};
        // getsockname has overwritten the length, so it must be set to the full size again.
        length = sizeof peer;
        // A listening socket has the same local port but no peer, so getpeername fails and leaves
        // it out. Sockets of other families keep localPort at 0, which is never a bound port.
        if (localPort != port ||
            getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
            continue;
        }
        shutdown(int(fd), SHUT_RD);  // an answer being written still goes out
    }
    closedir(dir);
}

// How the authentication step ended.
struct AuthOutcome {
    bool accepted = false;
    std::string auth;  // the record's auth field
};

}  // namespace

// Shared by the owner's thread, the listener and the workers. The options need no lock because
// they do not change after construction; the members below the mutex are touched only while it is
// held.
struct CameraSimulator::Impl {
    explicit Impl(CameraSimulatorOptions opts) : options(std::move(opts)) {
        if (!options.clockMs)
            options.clockMs = SteadyMs;
    }

    // Workers call the clock at the same time, and some calls come with the mutex held. A clock
    // given in the options must therefore bear concurrent calls and must not call back into the
    // simulator.
    std::int64_t Now() const { return options.clockMs(); }
    void Handle(const httplib::Request& req, httplib::Response& res);
    AuthOutcome CheckBasic(const httplib::Request& req, httplib::Response& res);
    AuthOutcome CheckDigest(const httplib::Request& req, httplib::Response& res,
                            std::int64_t arrivalMs);
    // Needs the mutex held, because it issues a nonce; CheckDigest holds it throughout.
    void ChallengeDigest(httplib::Response& res, bool stale);
    std::string IssueNonce(std::int64_t now);
    // A lifetime of 0 means that nonces do not expire. Otherwise the limit itself counts as
    // expired: with a lifetime of 1000, a nonce issued at 5000 is refused from 6000 on.
    bool IsExpired(std::int64_t issuedMs, std::int64_t now) const {
        return options.nonceLifetimeMs != 0 && now - issuedMs >= options.nonceLifetimeMs;
    }
    void Integrate(CameraState& state, std::int64_t& fromMs, std::int64_t now) const;

    CameraSimulatorOptions options;  // fixed after construction
    httplib::Server server;
    std::thread listener;  // owner thread only
    // Atomic so that Port() can read it without the mutex; 0 until Start has bound a port.
    std::atomic<std::uint16_t> port{0};
    std::atomic<bool> listenerDone{false};
    // Separate from the mutex below, so that the callback may itself call Requests() or State()
    // without a deadlock.
    std::mutex callbackMutex;  // one onRequest call at a time

    mutable std::mutex mutex;  // guards everything below
    // Signalled for arrivals, finished records, written answers and stopping alike. Each waiter
    // tests its own condition, so notify_one could wake the wrong one.
    mutable std::condition_variable changed;
    bool started = false;
    bool stopping = false;
    std::size_t answersInFlight = 0;  // handled, not yet written
    std::int64_t startMs = 0;
    std::string opaque;
    std::deque<CameraRequestRecord> records;  // the newest, at most options.recordLimit
    // Goes on counting when old records are dropped, so WaitForRequests still works with a record
    // limit.
    std::size_t recordsTotal = 0;
    std::size_t arrivals = 0;
    std::uint64_t acceptedCount = 0;
    std::uint64_t digestAnswers = 0;  // right answers under a live nonce
    std::uint64_t digestSuccesses = 0;
    CameraState state;
    std::int64_t stateMs = 0;
    struct NonceEntry {
        std::int64_t issuedMs = 0;
        // The highest nonce count accepted so far. It starts at 0, so a client's first count must
        // be at least 1.
        std::uint32_t lastNc = 0;
        // Order of issue, which stays clear even when several nonces are issued in the same
        // millisecond.
        std::uint64_t serial = 0;
    };
    std::map<std::string, NonceEntry> nonces;
    std::uint64_t nonceSerial = 0;
};

// Adds speed times elapsed seconds to each position: a pan speed of 50 over 2000 ms adds 100.
// Moving fromMs up to now keeps the same span from being counted twice.
void CameraSimulator::Impl::Integrate(CameraState& s, std::int64_t& fromMs,
                                      std::int64_t now) const {
    const double seconds = double(now - fromMs) / 1000.0;
    s.pan += s.panSpeed * seconds;
    s.tilt += s.tiltSpeed * seconds;
    s.zoom += s.zoomSpeed * seconds;
    fromMs = now;
}

// Needs the mutex held. It may forget the oldest nonce to make room, so the caller must not go on
// using an iterator into the map.
std::string CameraSimulator::Impl::IssueNonce(std::int64_t now) {
    std::string nonce = NewClientNonce();
    nonces[nonce] = NonceEntry{now, 0, ++nonceSerial};
    while (nonces.size() > kMaxNonces) {
        auto oldest = nonces.end();
        for (auto it = nonces.begin(); it != nonces.end(); ++it) {
            // The new nonce is never the one removed, since the client is about to be told to use
            // it.
            if (it->first != nonce &&
                (oldest == nonces.end() || it->second.serial < oldest->second.serial)) {
                oldest = it;
            }
        }
        nonces.erase(oldest);
    }
    return nonce;
}

// Every challenge carries a fresh nonce, so that each client (and each of its
// requests) counts under a nonce of its own and no two clients share a count.
void CameraSimulator::Impl::ChallengeDigest(httplib::Response& res, bool stale) {
    std::string challenge = "Digest realm=\"" + options.realm + "\", qop=\"auth\", nonce=\"" +
                            IssueNonce(Now()) + "\", opaque=\"" + opaque + "\", algorithm=MD5";
    // Tells the client that its answer was right and only the nonce too old, so it can try again
    // without asking for the password anew.
    if (stale)
        challenge += ", stale=true";
    SetPage(res, 401, "401 Unauthorized", "Authorization required.");
    res.set_header("WWW-Authenticate", challenge);
}

// Takes no lock, since it reads only the fixed options. Credentials that cannot be parsed or
// decoded get 400; missing ones, another scheme or a wrong user or password get 401 with a new
// challenge.
AuthOutcome CameraSimulator::Impl::CheckBasic(const httplib::Request& req, httplib::Response& res) {
    auto challenge = [&] {
        SetPage(res, 401, "401 Unauthorized", "Authorization required.");
        res.set_header("WWW-Authenticate", "Basic realm=\"" + options.realm + "\"");
        return AuthOutcome{false, "rejected"};
    };
    if (!req.has_header("Authorization"))
        return challenge();
    const auto credentials = camera::ParseCredentials(req.get_header_value("Authorization"));
    const auto decoded = credentials && credentials->scheme == "basic"
                             ? Base64Decode(credentials->token)
                             : std::nullopt;
    if (!credentials ||
        (credentials->scheme == "basic" && (!decoded || decoded->find(':') == std::string::npos))) {
        SetPage(res, 400, "400 Bad Request", "Malformed Authorization header.");
        return AuthOutcome{false, "rejected"};
    }
    // Malformed values have been answered by now, so what is left without a decoded text is a
    // well-formed header of another scheme.
    if (!decoded)
        return challenge();
    // Splits at the first colon, because a password may contain colons and a user name may not:
    // "user:a:b" gives the password "a:b".
    const std::size_t colon = decoded->find(':');
    if (decoded->substr(0, colon) != options.user ||
        decoded->substr(colon + 1) != options.password) {
        return challenge();
    }
    return AuthOutcome{true, "basic"};
}

// The checks run from form to content: malformed or incomplete credentials get 400, a wrong answer
// gets a plain challenge, and only then are the nonce and its count judged.
AuthOutcome CameraSimulator::Impl::CheckDigest(const httplib::Request& req, httplib::Response& res,
                                               std::int64_t arrivalMs) {
    const AuthOutcome rejected{false, "rejected"};
    auto badRequest = [&](const char* detail) {
        SetPage(res, 400, "400 Bad Request", detail);
        return rejected;
    };
    // Held to the end, so two requests with the same nonce count cannot both pass before lastNc is
    // updated.
    std::unique_lock lock(mutex);
    if (!req.has_header("Authorization")) {
        ChallengeDigest(res, false);
        return rejected;
    }
    const auto credentials = camera::ParseCredentials(req.get_header_value("Authorization"));
    if (!credentials)
        return badRequest("Malformed Authorization header.");
    if (credentials->scheme != "digest") {
        ChallengeDigest(res, false);
        return rejected;
    }
    const auto& p = credentials->params;
    auto param = [&](const char* name) -> std::string {
        const auto it = p.find(name);
        return it == p.end() ? std::string() : it->second;
    };
    for (const char* required : {"username", "realm", "nonce", "uri", "response"}) {
        if (!p.count(required))
            return badRequest("Digest credentials are incomplete.");
    }
    const std::string qop = param("qop");
    const std::string ncText = param("nc");
    const std::string cnonce = param("cnonce");
    // Credentials without qop are not refused as malformed here; they get a fresh challenge
    // further down, which offers qop again.
    if (!qop.empty() && (!IsNonceCountText(ncText) || cnonce.empty())) {
        return badRequest("Digest credentials need nc and cnonce with qop.");
    }
    // The target includes the query, so an answer computed for one command does not serve for
    // another.
    if (param("uri") != req.target)
        return badRequest("Digest uri does not match the request.");

    // A client may leave the algorithm out, which in Digest authentication means MD5.
    const bool algorithmOk = !p.count("algorithm") || LowerAscii(param("algorithm")) == "md5";
    // User, realm, password, method and target are the server's own view of the request; only the
    // nonce, count, cnonce and qop come from the client.
    const std::string expected =
        DigestResponse(options.user, options.realm, options.password, req.method, req.target,
                       param("nonce"), ncText, cnonce, qop);
    // Tested before the nonce is looked up, so that stale=true goes only to a client that has
    // shown it knows the password.
    if (qop != "auth" || !algorithmOk || param("username") != options.user ||
        param("realm") != options.realm || param("opaque") != opaque ||
        LowerAscii(param("response")) != expected) {
        ChallengeDigest(res, false);
        return rejected;
    }

    const auto entry = nonces.find(param("nonce"));
    // Never issued, pushed out by newer nonces, or removed by the staleEvery rule.
    if (entry == nonces.end()) {
        ChallengeDigest(res, false);
        return rejected;
    }
    // Measured at arrival, so the configured delay does not use up the lifetime of a nonce that
    // was good when the request came in.
    if (IsExpired(entry->second.issuedMs, arrivalMs)) {
        ChallengeDigest(res, true);
        return rejected;
    }
    const auto nc = std::uint32_t(std::stoul(ncText, nullptr, 16));
    if (nc <= entry->second.lastNc) {  // a replayed (or reused) nonce count
        ChallengeDigest(res, false);
        return rejected;
    }
    ++digestAnswers;
    // With staleEvery at 3, the 3rd, 6th and 9th right answers are refused as stale. Their nonce
    // is removed, so the client has to take the new one.
    if (options.staleEvery != 0 && digestAnswers % options.staleEvery == 0) {
        nonces.erase(entry);
        ChallengeDigest(res, true);
        return rejected;
    }
    // Counts may skip ahead: after 3, a count of 7 is accepted, and from then on 4 to 7 are
    // refused.
    entry->second.lastNc = nc;

    // The response digest is computed with an empty method, as Digest authentication lays down for
    // rspauth; it lets the client check that the server knows the password too.
    std::string info = "qop=auth, rspauth=\"" +
                       DigestResponse(options.user, options.realm, options.password, "", req.target,
                                      param("nonce"), ncText, cnonce, qop) +
                       "\", cnonce=\"" + cnonce + "\", nc=" + ncText;
    ++digestSuccesses;
    // Comes after the last use of entry, because issuing a nonce can push out the very one that
    // this request used.
    if (options.nextNonceEvery != 0 && digestSuccesses % options.nextNonceEvery == 0) {
        info += ", nextnonce=\"" + IssueNonce(Now()) + "\"";
    }
    res.set_header("Authentication-Info", info);
    return AuthOutcome{true, "digest"};
}

// Runs on a worker thread, several at a time. The mutex is taken in short stretches and not across
// the whole call, since CheckDigest locks it itself and the callback has to run without it.
void CameraSimulator::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
    const std::int64_t arrivalMs = Now();
    CameraRequestRecord record;
    record.method = req.method;
    const std::size_t question = req.target.find('?');
    record.path = req.target.substr(0, question);
    const std::string_view query = question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(req.target).substr(question + 1);
    {
        std::unique_lock lock(mutex);
        record.timeMs = arrivalMs - startMs;
        ++arrivals;
        // If this thread still has an unwritten answer, that one is already counted. Counting
        // again would keep answersInFlight above zero and make Stop() sit out its whole time
        // limit.
        if (!tlsAnswerPending)
            ++answersInFlight;  // else the previous write failed
        tlsAnswerPending = true;
        changed.notify_all();
        if (options.delayMs != 0) {
            // Waiting releases the mutex, so other requests go on during the delay, and Stop() can
            // cut it short.
            changed.wait_for(lock, std::chrono::milliseconds(options.delayMs),
                             [&] { return stopping; });
        }
    }

    std::string queryError;
    // Parsed before authentication so that the record shows the speeds of a rejected request too.
    // A bad query is answered with 400 only once the client is accepted.
    const auto ptz = camera::ParsePtzQuery(query, queryError);
    if (ptz) {
        record.pan = ptz->pan;
        record.tilt = ptz->tilt;
        record.zoom = ptz->zoom;
    }

    // Stands unchanged when the camera asks for no authentication. Requests answered with 503 or
    // 405 also keep "none", as they never reach a check.
    AuthOutcome outcome{true, "none"};
    bool stopped = false;
    {
        std::lock_guard lock(mutex);
        stopped = stopping;
    }
    if (stopped) {
        SetPage(res, 503, "503 Service Unavailable", "The camera is shutting down.");
        outcome.accepted = false;
    } else if (req.method != "GET" && req.method != "POST") {
        SetPage(res, 405, "405 Method Not Allowed", "Only GET and POST are served.");
        outcome.accepted = false;
    } else if (options.auth == CameraAuth::kBasic) {
        outcome = CheckBasic(req, res);
    } else if (options.auth == CameraAuth::kDigest) {
        outcome = CheckDigest(req, res, arrivalMs);
    }

    if (outcome.accepted) {
        if (!ptz) {
            SetPage(res, 400, "400 Bad Request", queryError);
        } else {
            std::lock_guard lock(mutex);
            // Counts requests with good credentials and a good query. With failEvery at 4, the 4th
            // and 8th get a 404 and leave the camera's motion as it was.
            ++acceptedCount;
            if (options.failEvery != 0 && acceptedCount % options.failEvery == 0) {
                SetPage(res, 404, "404 Not Found", "The requested URL was not found.");
            } else {
                // The old speeds must be applied up to this moment before new ones replace them.
                // Otherwise a new speed would also count for the time before it was sent. An axis
                // the request does not name keeps its speed.
                Integrate(state, stateMs, Now());
                if (ptz->pan)
                    state.panSpeed = *ptz->pan;
                if (ptz->tilt)
                    state.tiltSpeed = *ptz->tilt;
                if (ptz->zoom)
                    state.zoomSpeed = *ptz->zoom;
                // Also the answer to a query without any command, which changes nothing.
                res.status = 204;
            }
        }
    }
    record.status = res.status;
    record.auth = outcome.auth;

    // Called before the record is stored, so a thread woken by WaitForRequests finds the callback
    // for that record already finished.
    if (options.onRequest) {
        std::lock_guard lock(callbackMutex);
        options.onRequest(record);
    }
    std::lock_guard lock(mutex);
    records.push_back(std::move(record));
    ++recordsTotal;
    // A limit of 0 keeps every record.
    if (options.recordLimit != 0 && records.size() > options.recordLimit)
        records.pop_front();
    changed.notify_all();
}

CameraSimulator::CameraSimulator(CameraSimulatorOptions options)
    : myImpl(std::make_unique<Impl>(std::move(options))) {}

CameraSimulator::~CameraSimulator() {
    Stop();
}

// Fails when the simulator was started or stopped before. A failed bind uses up the one start as
// well, so another try needs a new object.
HRESULT CameraSimulator::Start() {
    Impl& impl = *myImpl;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.started || impl.stopping)
            return E_FAIL;  // a simulator serves once
        impl.started = true;
        // Set before the port is bound, so no request can arrive while the start time is still
        // unset.
        impl.startMs = impl.Now();
        impl.stateMs = impl.startMs;
        impl.opaque = NewClientNonce();
    }
    impl.server.set_pre_routing_handler(
        [&impl](const httplib::Request& req, httplib::Response& res) {
            impl.Handle(req, res);
            // Ends the library's own routing, so every path and method reaches Handle.
            return httplib::Server::HandlerResponse::Handled;
        });
    // Not the library's default SO_REUSEPORT: a port that is taken must stay refused.
    impl.server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Called once an answer is written.
    impl.server.set_logger([&impl](const httplib::Request&, const httplib::Response&) {
        if (!tlsAnswerPending)
            return;  // the library's own answer to a bad request line
        tlsAnswerPending = false;
        std::lock_guard lock(impl.mutex);
        --impl.answersInFlight;
        impl.changed.notify_all();
    });
    impl.server.set_keep_alive_max_count(1000);
    impl.server.set_read_timeout(kReadTimeoutSeconds, 0);

    int bound = -1;
    // Port 0 lets the system pick a free port, which Port() then reports.
    if (impl.options.port == 0) {
        bound = impl.server.bind_to_any_port(impl.options.address);
    } else if (impl.server.bind_to_port(impl.options.address, impl.options.port)) {
        bound = impl.options.port;
    }
    if (bound <= 0)
        return E_FAIL;
    impl.port = std::uint16_t(bound);

    impl.listener = std::thread([&impl] {
        // Blocks until the server is stopped. The flag after it also ends the wait below if the
        // accept loop could not begin at all.
        impl.server.listen_after_bind();
        impl.listenerDone = true;
    });
    // Stop() can only interrupt a server that has entered its accept loop.
    while (!impl.server.is_running() && !impl.listenerDone) std::this_thread::yield();
    return impl.listenerDone ? E_FAIL : S_OK;
}

// For the owner's thread, which also owns the listener. A second call, such as the destructor's
// after an explicit Stop, finds nothing to join and returns.
void CameraSimulator::Stop() {
    Impl& impl = *myImpl;
    {
        std::unique_lock lock(impl.mutex);
        // From here on, requests that have not yet passed the stopping check are answered with
        // 503, and a later Start is refused.
        impl.stopping = true;
        impl.changed.notify_all();  // ends the delays
        impl.changed.wait_for(lock, kAnswerDrainTimeout, [&] { return impl.answersInFlight == 0; });
    }
    // True if Start was never called, failed to bind, or the simulator has already been stopped.
    if (!impl.listener.joinable())
        return;
    impl.server.stop();
    ShutDownConnections(impl.port);
    // Returns soon because the connections have lost their reading side and idle workers no longer
    // wait for a next request.
    impl.listener.join();  // also waits for the worker threads
}

std::uint16_t CameraSimulator::Port() const {
    return myImpl->port;
}

std::string CameraSimulator::BaseUrl() const {
    const std::string& address = myImpl->options.address;
    // An IPv6 address has colons of its own, so it needs brackets to keep the port apart.
    const bool ipv6 = address.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(Port());
}

// Returns copies made under the lock, oldest first, so the caller can read them while requests go
// on arriving.
std::vector<CameraRequestRecord> CameraSimulator::Requests() const {
    std::lock_guard lock(myImpl->mutex);
    return {myImpl->records.begin(), myImpl->records.end()};
}

// Moves a copy forward to the present time and leaves the stored state alone, so asking often does
// not alter the result.
CameraState CameraSimulator::State() const {
    std::lock_guard lock(myImpl->mutex);
    CameraState state = myImpl->state;
    std::int64_t fromMs = myImpl->stateMs;
    myImpl->Integrate(state, fromMs, myImpl->Now());
    return state;
}

// The count runs from the start of the simulator, not from this call, and includes records already
// dropped. False means the time ran out first.
bool CameraSimulator::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(myImpl->mutex);
    return myImpl->changed.wait_for(lock, timeout, [&] { return myImpl->recordsTotal >= count; });
}

// An arrival counts before its delay and its answer, so a test can act while a request is still
// being held back.
bool CameraSimulator::WaitForArrivals(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(myImpl->mutex);
    return myImpl->changed.wait_for(lock, timeout, [&] { return myImpl->arrivals >= count; });
}

}  // namespace vjm
