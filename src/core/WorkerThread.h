// A thread that does periodic work instead of executing commands.
//
// Owns one thread that calls DoWork() again and again, each call starting one
// interval after the start of the previous one (at once if DoWork took longer).
// It has no queue: it reports to its owner, a MainThread, only by posting commands
// to it, and posts the done command given to Start() when it ends by itself or is
// stopped. A negative DoWork() result ends the thread after the current pass.
//
// Threads: Start, StartOnce, Stop, Pause, PauseAsync, Resume, SetInterval,
// GetState and WaitUntilIdle may be called from any thread but the worker's own
// (Stop or Pause from the worker thread would wait for itself until the time-out).
// DoWork runs on the worker thread with no lock held. A pause takes effect
// between two calls of DoWork: to change fields that DoWork reads, Pause(),
// change them, Resume().
//
// Stuck threads: Stop() that times out writes "Terminate WorkerThread" to the log
// and abandons the thread; it leaves without posting anything as soon as its
// DoWork returns, and destruction joins it (so destroying a worker whose DoWork
// never returns blocks).
//
// Shutdown: a derived class must call StopForDestruction() first thing in its
// destructor, so that DoWork is never called on a half-destroyed object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CommandItem.h"
#include "core/ThreadClock.h"
#include "platform/Event.h"
#include "platform/Result.h"
#include "platform/Thread.h"
#include "platform/TickClock.h"

namespace vjm {

class MainThread;

class WorkerThread : public ThreadStates {
  public:
    static constexpr std::uint32_t kDefaultIntervalMs = 50;
    static constexpr std::uint32_t kDefaultStopTimeoutMs = 120000;
    static constexpr std::uint32_t kUseStopTimeout = 0xFFFFFFFFu;

    explicit WorkerThread(std::uint64_t stackSize = 0);
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // S_OK if the state was 0 (it becomes 1), else S_FALSE.
    virtual HRESULT Init();
    // Runs DoWork() once on a new thread. A thread still running gets 10 ms to end
    // before this gives up with S_FALSE. The done command is owned from here on.
    virtual HRESULT StartOnce(MainThread* owner, CommandItem* doneCommand, int priority);
    // Runs DoWork() every interval (0: back to back) on a new thread. S_OK; S_FALSE
    // if a thread is still running; E_FAIL while being destroyed or if no thread
    // could be created. The done command (may be null) is owned from here on and
    // destroyed if refused. The priority is accepted and ignored.
    virtual HRESULT Start(std::uint32_t intervalMs, MainThread* owner, CommandItem* doneCommand,
                          int priority);
    // Ends the thread, waiting up to the time-out (kUseStopTimeout: the stop time-out;
    // kInfinite: for ever). 1 if the thread had to be abandoned or there was none,
    // else 0. The state becomes 5.
    virtual int Stop(std::uint32_t timeoutMs = kUseStopTimeout);
    // Pauses a running thread and waits up to the stop time-out until it is idle.
    // S_OK (even if the wait timed out); S_FALSE if not running.
    virtual HRESULT Pause();
    // Asks for a pause without waiting; S_OK (S_FALSE while being destroyed).
    virtual HRESULT PauseAsync();
    // Lets a paused thread go on. S_OK if running or paused, else E_FAIL.
    virtual HRESULT Resume();
    virtual std::uint32_t GetState() const { return myState.load(); }

    // Replaces the interval from the next wait on; E_INVALIDARG below 1.
    HRESULT SetInterval(std::int32_t intervalMs);
    std::uint32_t GetInterval() const { return myInterval.load(); }
    void SetStopTimeout(std::uint32_t ms) { myStopTimeout.store(ms); }
    std::uint32_t GetStopTimeout() const { return myStopTimeout.load(); }

    // Waits up to the time-out until the thread is paused or has ended.
    bool WaitUntilIdle(std::uint32_t timeoutMs) { return myIdleEvent.Wait(timeoutMs); }

    // The owner given to the last Start (null before); DoWork posts its findings here.
    MainThread* GetOwner() const { return myOwner.load(); }

    // Signalled when the thread is asked to stop. DoWork implementations that wait
    // for something else without a time limit wait on this too (Event::WaitAny).
    Event& StopSignal() { return myStopEvent; }

    // The thread clock in milliseconds.
    std::int64_t GetTime() const { return myClock.Get(); }
    // The tick source of the thread clock; set before Start(). Must outlive this object.
    void SetTickClock(const TickClock* clock) { myClock.SetSource(clock); }

  protected:
    // One pass of the work, on the worker thread. A negative result stops the thread.
    virtual HRESULT DoWork() = 0;
    virtual HRESULT UpdateTime();
    // Waits for the stop signal up to the time-out; true if it was signalled. Tests
    // override it to run the loop on a manual clock instead of real time.
    virtual bool WaitForStop(std::uint32_t timeoutMs) { return myStopEvent.Wait(timeoutMs); }

    // Sets the destroying flag, stops the thread without a time limit and joins
    // abandoned threads (waiting for a stuck DoWork to return).
    void StopForDestruction();
    bool IsDestroying() const { return myDestroying.load(); }

  private:
    struct Run;  // one thread's run; abandoned when Stop gives up on it

    HRESULT StartThread(std::uint32_t intervalMs, MainThread* owner, CommandItem* doneCommand,
                        bool once);
    std::uint32_t RunPeriodic(const std::shared_ptr<Run>& run);
    std::uint32_t RunOnce(const std::shared_ptr<Run>& run);
    bool SetStateIfCurrent(const Run& run, std::uint32_t state);
    void PostDone(const Run& run);
    int StopLocked(std::uint32_t timeoutMs);

    std::atomic<bool> myDestroying{false};
    std::atomic<std::uint32_t> myState{kStateCreated};
    std::atomic<std::uint32_t> myInterval{kDefaultIntervalMs};
    std::atomic<std::uint32_t> myStopTimeout{kDefaultStopTimeoutMs};
    const std::uint64_t myStackSize;
    ThreadClock myClock;
    std::atomic<MainThread*> myOwner{nullptr};

    std::mutex myRunLock;                  // guards myRun, myDoneCommand and the run's fate
    CommandItem* myDoneCommand = nullptr;  // guarded by myRunLock
    std::shared_ptr<Run> myRun;            // guarded by myRunLock

    std::unique_ptr<Thread> myThread;                  // guarded by myStartLock
    std::vector<std::unique_ptr<Thread>> myAbandoned;  // guarded by myStartLock

    Event myStopEvent{Event::Mode::kManualReset};
    Event myResumeEvent{Event::Mode::kAutoReset};
    Event myPauseRequestEvent{Event::Mode::kAutoReset};
    Event myIdleEvent{Event::Mode::kManualReset};

    std::mutex myStartLock;
};

}  // namespace vjm
