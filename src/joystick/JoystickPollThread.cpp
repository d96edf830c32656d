#include "joystick/JoystickPollThread.h"

#include <cstring>

#include "core/MainThread.h"
#include "diagnostics/Log.h"
#include "joystick/JoystickCommands.h"

namespace vjm {
namespace {

constexpr std::int32_t kMaxStateButtons = 128;
// Makes the next pass see a change of X and Y, whatever the stick reads.
constexpr std::int32_t kForceReport = -9999;

}  // namespace

std::mutex& JoystickAcquisitionLock() {
    static std::mutex lock;
    return lock;
}

// The joystick branch. Its fields are guarded by mySettingsLock, which a pass holds
// throughout; the setters take it for their change (normally uncontended, as they
// pause the thread first).
class JoystickPollThread::Branch final : public PollThread::Branch {
  public:
    explicit Branch(InputDevice* device) : myDevice(device) {
        std::memset(&myPrevious, 0, sizeof myPrevious);
    }

    HRESULT Poll(PollThread& thread) override {
        std::lock_guard<std::mutex> lock(mySettingsLock);
        MainThread* owner = thread.GetOwner();
        JoystickState state;
        std::memset(&state, 0, sizeof state);
        if (myDevice == nullptr)
            return E_FAIL;

        if ((myCooperativeFlags & kCooperativeForeground) != 0 &&
            !CurrentWindowSystem()->IsForegroundWindow(myParentWindow)) {
            if (myAcquired) {
                myAcquired = false;
                PostStop(owner);
                PostTo(owner, NewPlainCommand(kLostCommandId));
            }
            return 1;
        }

        if (Failed(myDevice->Poll())) {
            std::lock_guard<std::mutex> acquisition(JoystickAcquisitionLock());
            if (Failed(myDevice->Acquire()) && myAcquired) {
                myAcquired = false;
                PostStop(owner);
                PostTo(owner, NewPlainCommand(kLostCommandId));
            }
            return 1;
        }

        if (!myAcquired) {
            myAcquired = true;
            PostTo(owner, NewPlainCommand(kAcquiredCommandId));
        }

        const HRESULT read = myDevice->GetDeviceState(state);
        if (Failed(read)) {
            // Only the first failure of a run stops the camera.
            if (!myStopPosted)
                PostStop(owner);
            PostTo(owner, NewPlainCommand(kNotConnectedCommandId));
            VJM_LOG_ERROR("PollThread", "Failed to get device state: %d", static_cast<int>(read));
            return 1;
        }
        myStopPosted = false;

        for (std::int32_t i = 0; i < myButtonCount && i < kMaxStateButtons; ++i) {
            if (state.buttons[i] != myPrevious.buttons[i]) {
                PostTo(owner,
                       new ButtonCommand(i, (state.buttons[i] & kButtonPressed) != 0 ? 1 : 0));
            }
        }

        FilterJoystickAxes(state, myPrevious, myFilters, myDirections, myAxisRange);
        const std::uint32_t mask =
            ChangeMask({state.x, state.y, state.z}, {myPrevious.x, myPrevious.y, myPrevious.z});
        if (mask != 0)
            PostTo(owner, new MoveCommand(mask, state.x, state.y, state.z));

        myPrevious = state;
        return read;
    }

    mutable std::mutex mySettingsLock;
    InputDevice* const myDevice;
    WindowHandle myParentWindow = kNoWindow;
    std::uint32_t myCooperativeFlags = 0;
    std::int32_t myButtonCount = 0;
    std::int32_t myAxisCount = 0;
    JoystickState myPrevious;
    std::array<AxisFilter, 3> myFilters{};
    std::array<std::int32_t, 3> myDirections{};
    bool myAcquired = false;
    std::int32_t myAxisRange = 0;

  private:
    static void PostTo(MainThread* owner, CommandItem* command) {
        if (owner != nullptr) {
            owner->Post(command);
        } else {
            delete command;
        }
    }

    // Reports position 0 on every axis, so that the joystick stops the camera, and
    // forgets the filtered positions: the first good read afterwards reports where
    // the stick really is, even if it did not move meanwhile.
    void PostStop(MainThread* owner) {
        PostTo(owner, new MoveCommand(0, 0, 0, 0));
        myPrevious.x = 0;
        myPrevious.y = 0;
        myPrevious.z = 0;
        myDirections = {0, 0, 0};
        myStopPosted = true;
    }

    bool myStopPosted = false;  // a stop went out since the last good read
};

JoystickPollThread::JoystickPollThread(InputDevice* device)
    : PollThread(std::make_unique<Branch>(device)) {}

JoystickPollThread::~JoystickPollThread() {
    StopForDestruction();
}

JoystickPollThread::Branch& JoystickPollThread::TheBranch() const {
    return *static_cast<Branch*>(GetBranch());
}

HRESULT JoystickPollThread::SetCountsAndInit(std::int32_t axisCount, std::int32_t buttonCount) {
    {
        Branch& branch = TheBranch();
        std::lock_guard<std::mutex> lock(branch.mySettingsLock);
        branch.myAxisCount = axisCount;
        branch.myButtonCount = buttonCount;
    }
    return Init();
}

HRESULT JoystickPollThread::SetAxisRange(std::int32_t range) {
    Branch& branch = TheBranch();
    std::lock_guard<std::mutex> lock(branch.mySettingsLock);
    branch.myAxisRange = range;
    return S_OK;
}

HRESULT JoystickPollThread::SetAxisFilter(std::uint32_t axis, std::int32_t deadZone,
                                          std::int32_t noise, std::int32_t reversal) {
    if (axis > 2)
        return E_FAIL;
    // Resume whatever the pause gave: a pause that timed out behind a slow pass leaves
    // its request pending, and the thread would pause later and stay paused. The
    // settings lock keeps the change apart from a pass still running.
    const HRESULT paused = Pause();
    {
        Branch& branch = TheBranch();
        std::lock_guard<std::mutex> lock(branch.mySettingsLock);
        branch.myFilters[axis] = AxisFilter{deadZone, noise, reversal};
        branch.myPrevious.x = kForceReport;
        branch.myPrevious.y = kForceReport;
    }
    const HRESULT resumed = Resume();
    return Failed(paused) ? paused : resumed;
}

HRESULT JoystickPollThread::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    Pause();
    {
        Branch& branch = TheBranch();
        std::lock_guard<std::mutex> lock(branch.mySettingsLock);
        branch.myParentWindow = window;
        branch.myCooperativeFlags = flags;
        if (branch.myDevice != nullptr) {
            branch.myDevice->SetCooperativeLevel(window, kCooperativeBackground);
        }
    }
    // Not paused: not running, or the pause timed out behind a slow pass. Resume in
    // either case, so that a pending pause request does not stop polling for good.
    const bool paused = GetState() == kStatePaused;
    const HRESULT resumed = Resume();
    return paused ? resumed : E_FAIL;
}

void JoystickPollThread::Shutdown() {
    StopForDestruction();
}

AxisFilter JoystickPollThread::GetAxisFilter(std::uint32_t axis) const {
    Branch& branch = TheBranch();
    std::lock_guard<std::mutex> lock(branch.mySettingsLock);
    return axis < 3 ? branch.myFilters[axis] : AxisFilter{};
}

}  // namespace vjm
