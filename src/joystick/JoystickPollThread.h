// The poll thread of a joystick: reads the controller once per poll interval.
//
// Owns the joystick branch of the poll frame: the previous filtered state, the
// axis filters and directions, the acquired flag, the cooperative window and flags,
// the counts and the axis range. Each pass checks that the controller may be read
// (the parent window in front when the foreground is required; the device
// acquired, re-acquired under the process-wide acquisition lock), reads its state,
// and posts button edges (ButtonCommand), filtered position changes (MoveCommand)
// and readability changes (40 readable, 41 lost, 42 state read failed) to the
// owner given to Start(). When the controller can no longer be read, a zero move
// goes first so that a moving camera is told to stop.
//
// Threads: the pass runs on the poll thread. The setters are called by the
// joystick's command thread; SetAxisFilter and SetCooperativeLevel pause the poll
// thread around their change. The device belongs to the joystick and must outlive
// this thread's passes (the joystick calls Shutdown() before releasing it).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/PollThread.h"
#include "devicelibs/InputSystem.h"
#include "joystick/AxisFilter.h"
#include "platform/WindowSystem.h"

namespace vjm {

// The one lock under which joystick poll threads re-acquire their devices.
std::mutex& JoystickAcquisitionLock();

class JoystickPollThread : public PollThread {
  public:
    // A null device makes every pass fail, which ends the thread.
    explicit JoystickPollThread(InputDevice* device);
    ~JoystickPollThread() override;

    // Stores the counts, then WorkerThread::Init.
    HRESULT SetCountsAndInit(std::int32_t axisCount, std::int32_t buttonCount);
    // S_OK.
    HRESULT SetAxisRange(std::int32_t range);
    // E_FAIL for an axis above 2. Otherwise pauses, stores the filter, makes the next
    // pass report X and Y even if they did not move, and resumes: the result of
    // Resume (E_FAIL when the thread is not running; the filter is stored all the same).
    HRESULT SetAxisFilter(std::uint32_t axis, std::int32_t deadZone, std::int32_t noise,
                          std::int32_t reversal);
    // Pauses, stores window and flags, gives the window to the device with background
    // access, and resumes. E_FAIL if the thread was not paused (not running).
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags);

    AxisFilter GetAxisFilter(std::uint32_t axis) const;

    // Stops the thread for good: waits without a time limit for the current pass and
    // for any pass an earlier Stop() gave up on, so that no pass uses the device once
    // this returns. Starting is refused afterwards. For the owner's destructor.
    void Shutdown();

  private:
    class Branch;
    Branch& TheBranch() const;
};

}  // namespace vjm
