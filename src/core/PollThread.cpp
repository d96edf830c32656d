/*
 * Passes each pass of the worker loop to the device branch given at construction and hands the
 * branch's result back, so a negative poll result ends the thread. The kind flags decide what a
 * null branch or a result means.
 */
#include "core/PollThread.h"

#include "diagnostics/Log.h"

namespace vjm {

PollThread::PollThread(std::unique_ptr<Branch> joystickBranch)
    : WorkerThread(0),
      myBranch(std::move(joystickBranch)),
      myIsJoystick(true),
      myIsKeyPad(false),
      myIsGett(false) {
    SetStopTimeout(kPollStopTimeoutMs);
}

PollThread::PollThread(std::unique_ptr<Branch> branch, bool isKeyPad, bool isGett,
                       std::string_view deviceIdentity)
    : WorkerThread(0),
      myBranch(std::move(branch)),
      myIsJoystick(false),
      myIsKeyPad(isKeyPad),
      myIsGett(isGett),
      myDeviceIdentity(deviceIdentity) {
    SetStopTimeout(kPollStopTimeoutMs);
}

PollThread::~PollThread() {
    // Must run here, while myBranch and the DoWork override still exist.
    StopForDestruction();
}

HRESULT PollThread::DoWork() {
    if (myIsJoystick) {
        // No branch means no device interface: the poll thread ends.
        return myBranch ? myBranch->Poll(*this) : E_FAIL;
    }
    if (!myIsKeyPad)
        return myBranch ? myBranch->Poll(*this) : 1;
    // A keypad's poll result is dropped, so a failed poll does not end the thread.
    if (myBranch)
        myBranch->Poll(*this);
    VJM_LOG_TRACE("", "Return pollThread");
    return 1;
}

}  // namespace vjm
