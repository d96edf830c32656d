// What a joystick needs from the thread that sends its PTZ speeds to the camera.
//
// The joystick owns one sender and calls it only from its own command thread. At
// most one hand-over is outstanding: after Send() the sender later posts exactly one
// MoveSentCommand (51, with the speeds it sent) or SendErrorCommand (52, with the
// answer or error text) to the owner given to Activate(), and the joystick hands
// over nothing else until then.
#pragma once

#include <cstdint>
#include <memory>

#include "joystick/MoveValues.h"
#include "platform/Result.h"
#include "platform/SharedText.h"

namespace vjm {

class MainThread;

class PtzSpeedSender {
  public:
    virtual ~PtzSpeedSender() = default;

    // Resumes the sender if it is paused, else starts it with `owner` as the
    // receiver of its completion commands. Negative if it cannot run.
    virtual HRESULT Activate(MainThread* owner) = 0;
    // Stops the sender; with stopCamera it first sends pan/tilt 0 to the camera.
    virtual void Deactivate(bool stopCamera) = 0;
    // Hands over pan, tilt, zoom and the mask of the camera axes that changed.
    virtual void Send(const MoveValues& speeds) = 0;

    // The sender's stop time-out becomes ms + 100, its HTTP connection time-out ms.
    virtual void SetNetworkTimeout(std::int32_t ms) = 0;
    virtual void SetUrl(const SharedText& url) = 0;
    virtual void SetUserName(const SharedText& userName) = 0;
    virtual void SetPassword(const SharedText& password) = 0;
    virtual void SetShowLoginDialog(bool show) = 0;
    virtual void SetProxy(const SharedText& proxyName, const SharedText& userName,
                          const SharedText& password) = 0;
};

// The sender a joystick uses when it is given none: the HTTP send thread.
std::unique_ptr<PtzSpeedSender> CreatePtzSpeedSender();

}  // namespace vjm
