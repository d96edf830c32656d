// SendThread: delivers a joystick's wanted PTZ speeds to the camera over HTTP.
//
// Owns one HttpClient and a worker thread that waits for a hand-over, builds the
// PTZ request ("continuouspantiltmove=%d,%d" and/or "continuouszoommove=%d" added
// to the PTZ control URL), sends it and posts the outcome to the joystick:
// MoveSentCommand (51) on a 2xx answer, SendErrorCommand (52) with the error text
// otherwise. One request is outstanding at a time: the joystick hands over the
// next speeds only after the outcome of the previous ones has arrived.
//
// Threads: every member is called from the joystick's command thread. The worker
// thread reads the pending move after the wake event and the connection settings
// under mySettingsLock; it applies changed settings to the HttpClient itself,
// between requests, so the client is only ever used by one thread at a time.
// Deactivate aborts a request in flight (HttpClient::Close), stops the worker and
// may then send the stop request on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/WorkerThread.h"
#include "http/HttpClient.h"
#include "joystick/PtzSpeedSender.h"
#include "platform/Event.h"

namespace vjm {

class SendThread final : public WorkerThread, public PtzSpeedSender {
  public:
    // URLs longer than this many characters are never sent.
    static constexpr std::size_t kMaxUrlLength = 960;
    static constexpr std::uint32_t kInitialStopTimeoutMs = 15100;

    SendThread();
    ~SendThread() override;

    HRESULT Activate(MainThread* owner) override;
    void Deactivate(bool stopCamera) override;
    void Send(const MoveValues& speeds) override;

    void SetNetworkTimeout(std::int32_t ms) override;
    void SetUrl(const SharedText& url) override;
    void SetUserName(const SharedText& userName) override;
    void SetPassword(const SharedText& password) override;
    void SetShowLoginDialog(bool show) override;
    void SetProxy(const SharedText& proxyName, const SharedText& userName,
                  const SharedText& password) override;

    // The request text for a URL and a pending move, or an empty string when
    // nothing can be sent (empty or over-long URL, no axis in the mask).
    static std::string BuildRequestText(const SharedText& url, const MoveValues& move);

  protected:
    HRESULT DoWork() override;

  private:
    struct Settings {
        SharedText url;
        SharedText userName, password;
        SharedText proxyName, proxyUser, proxyPassword;
        bool proxySet = false;
        bool showLoginDialog = false;
        std::int32_t connectionTimeoutMs = 0;  // 0: not set
        bool changed = false;
    };

    // Copies changed settings into the HTTP client; returns the URL to use.
    SharedText ApplySettings();
    HRESULT SendRequest(const std::string& requestText, std::string* errorText);

    HttpClient myHttpClient;
    MoveValues myPendingMove;  // written by the joystick thread while the worker waits
    Event myWakeEvent{Event::Mode::kAutoReset};
    // Advanced by every deactivation; a pass that started under an older
    // generation reports nothing.
    std::atomic<std::uint32_t> myGeneration{0};

    std::mutex mySettingsLock;
    Settings mySettings;  // mySettingsLock
};

}  // namespace vjm
