// The poll thread of a device object: reads the device once per poll interval and
// posts what it finds to its owner, the device object.
//
// One class serves all three device kinds. The frame (this class) chooses the
// branch by its flags: the joystick branch if is-joystick, else the keypad branch
// if is-keypad, else the jog dial branch. The branches live in the device folders
// and plug in as a PollThread::Branch:
//
//   class JoystickPollBranch : public PollThread::Branch {
//   public:
//       HRESULT Poll(PollThread& thread) override {
//           ...read the device...
//           if (MainThread* owner = thread.GetOwner()) owner->Post(new MoveCommand(...));
//           return 1;
//       }
//       // device state and filters live here; the device object changes them only
//       // while the poll thread is paused (Pause, change, Resume).
//   };
//   PollThread myPollThread{std::make_unique<JoystickPollBranch>(device)};
//   auto* branch = static_cast<JoystickPollBranch*>(myPollThread.GetBranch());
//
// A branch runs on the poll thread with no lock of the frame held, keeps the state
// of its kind itself, reports by posting newly created commands to the owner
// (MainThread::Post; the owner's queue takes ownership) and returns a non-negative
// result to keep polling. It must return within about one interval so that the
// thread stops within the stop time-out (500 ms); a branch that waits for its
// hardware without limit also waits on thread.StopSignal() (Event::WaitAny).
//
// Without a branch: a joystick poll thread has no device interface, so every poll
// fails with E_FAIL and the thread ends (its done command goes to the owner); the
// keypad and jog dial kinds poll nothing and return 1.
//
// Threads: as WorkerThread. The flags and the identity never change after
// construction and may be read from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/WorkerThread.h"

namespace vjm {

class PollThread : public WorkerThread {
  public:
    static constexpr std::uint32_t kPollStopTimeoutMs = 500;

    // Reads one device kind; implemented by the device folders.
    class Branch {
      public:
        virtual ~Branch() = default;
        // One poll, on the poll thread. Negative stops the poll thread.
        virtual HRESULT Poll(PollThread& thread) = 0;
    };

    // Joystick kind. A null branch means the device has no device interface.
    explicit PollThread(std::unique_ptr<Branch> joystickBranch);
    // Keypad (isKeyPad) or jog dial kind, on GETT hardware if isGett; the identity
    // names the device in the GETT message queue.
    PollThread(std::unique_ptr<Branch> branch, bool isKeyPad, bool isGett,
               std::string_view deviceIdentity);
    ~PollThread() override;

    bool IsJoystick() const { return myIsJoystick; }
    bool IsKeyPad() const { return myIsKeyPad; }
    bool IsGett() const { return myIsGett; }
    const std::string& GetDeviceIdentity() const { return myDeviceIdentity; }
    // The branch given at construction (null if none); owned by this object.
    Branch* GetBranch() const { return myBranch.get(); }

  protected:
    // The frame: runs the branch of this thread's kind.
    HRESULT DoWork() override;

  private:
    const std::unique_ptr<Branch> myBranch;
    const bool myIsJoystick;
    const bool myIsKeyPad;
    const bool myIsGett;
    const std::string myDeviceIdentity;
};

}  // namespace vjm
