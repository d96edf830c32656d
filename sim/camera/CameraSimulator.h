// A simulated PTZ camera: an HTTP server on a loopback address.
//
// It takes "continuouspantiltmove=P,T" and "continuouszoommove=Z" (speeds -100..100)
// in the query of a GET or POST on any path and answers 204 No Content. Each request
// goes through, in order:
// - the optional delay;
// - authentication: Basic, or Digest of RFC 2617 with MD5 and qop=auth, checked for
//   real. Every challenge carries a fresh nonce. Wrong credentials, an unknown nonce
//   or a nonce count that does not grow (a replay) get 401; an expired nonce gets
//   401 with stale=true; a malformed Authorization header or a uri other than the
//   request's gets 400;
// - the query: 400 when malformed;
// - the failure count: every N-th request that got this far gets 404 with an HTML
//   page whose <title> is "404 Not Found".
// The speeds are integrated into a position: position += speed x elapsed seconds,
// so speed 100 moves 100 units a second. Every answered request is recorded.
//
//   CameraSimulatorOptions options;
//   options.auth = CameraAuth::kDigest;
//   options.user = "operator";
//   options.password = secret;
//   CameraSimulator camera(std::move(options));
//   if (Succeeded(camera.Start()))
//       client.SetUrl(camera.BaseUrl() + "/axis-cgi/com/ptz.cgi");
//
// Threads: the object owns a listening thread and the server's worker threads,
// which answer requests. Start(), Stop() and the destructor belong to the owner;
// Port(), BaseUrl(), Requests(), State(), WaitForRequests() and WaitForArrivals()
// may be called from any thread. The onRequest callback runs on a worker thread,
// one call at a time. Stop() returns promptly even while a delayed request is in
// flight (that one is answered 503) or a client keeps an idle connection open,
// and may be called twice; no callback runs after it returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace vjm {

enum class CameraAuth { kNone, kBasic, kDigest };

// "none", "basic", "digest" (any letter case); nullopt for anything else.
std::optional<CameraAuth> ParseCameraAuth(std::string_view text);

struct CameraRequestRecord {
    std::int64_t timeMs = 0;  // arrival, in ms of the simulator's clock since Start()
    std::string method;
    std::string path;  // as sent, without the query
    std::optional<int> pan, tilt, zoom;
    int status = 0;
    std::string auth;  // "none", "basic", "digest" or "rejected"
};

// {"t_ms": ..., "path": ..., "pan": P|null, "tilt": T|null, "zoom": Z|null,
//  "status": <code>, "auth": ...} on one line, without a line break.
std::string FormatRequestJson(const CameraRequestRecord& record);

struct CameraState {
    double pan = 0, tilt = 0, zoom = 0;  // positions
    int panSpeed = 0, tiltSpeed = 0, zoomSpeed = 0;
};

struct CameraSimulatorOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port, see Port()
    CameraAuth auth = CameraAuth::kNone;
    std::string user;
    std::string password;  // never logged or printed
    std::string realm = "VJM Camera";
    std::uint32_t delayMs = 0;          // before each answer
    std::uint32_t failEvery = 0;        // every N-th accepted request gets a 404 page; 0: never
    std::uint32_t nonceLifetimeMs = 0;  // Digest nonces go stale after this; 0: never
    // Every N-th right Digest answer is refused as stale all the same (1: every answer,
    // a client that never gets through); 0: never.
    std::uint32_t staleEvery = 0;
    std::uint32_t nextNonceEvery = 0;  // every N-th Digest success announces a nextnonce; 0: never
    std::size_t recordLimit = 0;       // Requests() keeps the newest N records; 0: all
    // Called after each request is recorded, on the worker thread that answered it.
    std::function<void(const CameraRequestRecord&)> onRequest;
    // Milliseconds of a steady clock; the default is std::chrono::steady_clock. Drives
    // the record times, the camera motion and the nonce lifetime. Called from any
    // thread, also concurrently.
    std::function<std::int64_t()> clockMs;
};

class CameraSimulator {
  public:
    explicit CameraSimulator(CameraSimulatorOptions options);
    ~CameraSimulator();  // stops
    CameraSimulator(const CameraSimulator&) = delete;
    CameraSimulator& operator=(const CameraSimulator&) = delete;

    // Binds and starts serving. E_FAIL if the address cannot be bound or the
    // simulator was started or stopped before.
    HRESULT Start();
    void Stop();

    std::uint16_t Port() const;   // the bound port, 0 before Start()
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

    std::vector<CameraRequestRecord> Requests() const;
    CameraState State() const;  // integrated up to now

    // Wait until at least `count` requests have been answered and recorded since
    // Start() (or have arrived, for WaitForArrivals); false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForArrivals(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> myImpl;
};

}  // namespace vjm
