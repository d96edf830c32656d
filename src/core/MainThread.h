// The command thread: base of every object whose state several threads touch
// (the device objects and the automation objects).
//
// Owns one thread and one CommandQueue. Other threads post commands (Post,
// PostReplace) or send requests and wait for the answer (SendRequest); the thread
// takes them out in priority order and runs them one at a time through the two
// abstract operations ExecuteCommand and ExecuteRequest, so the derived class's
// state only ever changes on its own thread.
//
// Threads: Post, PostReplace, SendRequest, Start, Stop, Init, the pause and resume
// operations, GetState and GetTime may be called from any thread; SendRequest and
// Stop from the object's own thread would wait for itself until their time-out.
// ExecuteCommand, ExecuteRequest, OnStart, OnTick and OnStop run on the object's
// thread with no lock held, so they may post to any object including this one.
//
// Loop: a posted command starts at once (posting wakes the idle thread); with an
// empty queue the thread sleeps the idle wait (20 ms unless changed) between calls
// of OnTick. A command of priority 100 runs before everything else queued.
//
// Stuck threads: a thread cannot be killed. When a request times out while the
// thread is executing it, or Stop times out, the thread is abandoned: the current
// command is disposed of (a request completes with E_ABORT; an owned command is
// destroyed by the abandoned thread when its call returns), a new thread takes over
// the queue (after a stuck request), and the abandoned thread leaves without
// touching the queue as soon as its call returns. The destructor joins it. A
// caller whose request was abandoned gets E_ABORT while ExecuteRequest may still be
// running: its request object must outlive that call, or ExecuteRequest must not
// block.
//
// Shutdown: a derived class must call StopForDestruction() (or Stop() at least) in
// its own destructor: the base destructor stops too, but by then the derived part
// is gone. The base destructor discards everything still queued and joins
// abandoned threads.
//
// Lock order: start lock, post lock, current-command lock, queue lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CommandItem.h"
#include "core/CommandQueue.h"
#include "core/ThreadClock.h"
#include "platform/Event.h"
#include "platform/Result.h"
#include "platform/Thread.h"
#include "platform/TickClock.h"

namespace vjm {

class MainThread : public ThreadStates {
  public:
    static constexpr std::uint32_t kDefaultIdleWaitMs = 20;
    static constexpr std::uint32_t kDefaultStopTimeoutMs = 120000;
    // Stop(kUseStopTimeout) waits up to the stop time-out.
    static constexpr std::uint32_t kUseStopTimeout = 0xFFFFFFFFu;
    // Extra time given to a thread stuck in a timed-out request before it is replaced.
    static constexpr std::uint32_t kStuckGraceMs = 100;

    explicit MainThread(std::uint64_t stackSize = 0);
    virtual ~MainThread();
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    // S_OK if the state was 0 (it becomes 1), else S_FALSE.
    virtual HRESULT Init();
    // S_OK when a thread was created; S_FALSE if one is still running or the object
    // is being destroyed; E_FAIL if no thread could be created (the state stays 1).
    virtual HRESULT Start();
    // Ends the thread, waiting up to the time-out (kUseStopTimeout: the stop
    // time-out); 1 if the thread had to be abandoned, else 0. The state becomes 5.
    // The queue keeps its commands; Start() goes on with them.
    virtual int Stop(std::uint32_t timeoutMs = kUseStopTimeout);

    // Pauses a running thread: waits up to the stop time-out until it has paused;
    // clearQueue then discards the queue. S_OK, or S_FALSE if not running.
    virtual HRESULT Pause(bool clearQueue);
    // Queues a pause without waiting; S_OK (S_FALSE while being destroyed).
    virtual HRESULT PauseAsync();
    // Pauses through a request; the request's result (S_OK when the thread paused).
    virtual HRESULT PauseRequest(std::uint32_t timeoutMs);
    // Lets a paused thread go on (clearQueue discards the queue first) or cancels
    // pending pauses of a running one. S_OK; S_FALSE if running and nothing was
    // cancelled; E_FAIL if neither running nor paused.
    virtual HRESULT Resume(bool clearQueue);

    // Hands a heap command to the queue. E_FAIL for null or while being destroyed
    // (an owned command is then destroyed); a negative Validate() result is returned
    // (and an owned command destroyed); else the queue's result. Works in any state:
    // commands posted before Start() wait in the queue.
    virtual HRESULT Post(CommandItem* command);
    // Post() after discarding the queued commands it replaces: those with the same id
    // (and, for framework ids 10000, 10002, 10003, 10004, the same key). E_POINTER for null.
    virtual HRESULT PostReplace(CommandItem* command);

    // Runs a request on this thread and waits up to the time-out for the answer.
    // S_OK when answered (result holds the answer, possibly a failure code); E_ABORT
    // when given up (result is E_ABORT); E_FAIL if the thread does not take requests
    // (states 0, 4, 5, or being destroyed). A request that times out while queued is
    // removed; one that times out while being executed gets the thread replaced.
    // retry: instead of giving up, restart the thread and wait again (four waits in
    // all) before removing the request.
    virtual HRESULT SendRequest(Request* request, std::uint32_t timeoutMs, bool retry);

    virtual std::uint32_t GetState() const { return myState.load(); }
    // The thread clock in milliseconds (low 32 bits equal the tick count).
    virtual std::int64_t GetTime() const { return myClock.Get(); }

    // True on this object's own thread (or a thread of it that was abandoned), for
    // example inside a callback made from ExecuteCommand. Any thread.
    bool IsOnOwnThread() const;

    void SetIdleWait(std::uint32_t ms) { myIdleWait.store(ms); }
    std::uint32_t GetIdleWait() const { return myIdleWait.load(); }
    void SetStopTimeout(std::uint32_t ms) { myStopTimeout.store(ms); }
    std::uint32_t GetStopTimeout() const { return myStopTimeout.load(); }

    // The queue, for owners that discard queued commands themselves (RemoveById).
    // Push through Post(), which also wakes the thread.
    CommandQueue& Queue() { return myQueue; }

    // The tick source of the thread clock; set before Start(). Tests pass a
    // ManualTickClock; the clock must outlive this object.
    void SetTickClock(const TickClock* clock) { myClock.SetSource(clock); }

  protected:
    // Runs one command on this object's thread. The pause command (10001) also comes
    // here after the loop paused.
    virtual HRESULT ExecuteCommand(CommandItem* command) = 0;
    // Answers one request: fills in result and the value fields.
    virtual HRESULT ExecuteRequest(Request* request) = 0;
    // Advances the thread clock by the tick count's movement (across its 32-bit wrap).
    virtual HRESULT UpdateTime();
    virtual HRESULT OnTick(std::int64_t elapsedMs);
    // A negative result ends the thread at once (state stays 2).
    virtual HRESULT OnStart();
    virtual HRESULT OnStop();

    bool IsDestroying() const { return myDestroying.load(); }
    // Sets the destroying flag (posts and requests are refused from now on), stops
    // the thread within the time-out and joins abandoned threads, waiting for a stuck
    // call to return. For the first line of a derived class's destructor.
    void StopForDestruction(std::uint32_t timeoutMs = kUseStopTimeout);

  private:
    struct Run;  // one thread's run of the loop; abandoned when the thread is replaced

    std::uint32_t RunLoop(const std::shared_ptr<Run>& run);
    bool SetStateIfCurrent(const Run& run, std::uint32_t state);
    int StopLocked(std::uint32_t timeoutMs);
    HRESULT StartLocked();
    void PushPause();

    std::atomic<bool> myDestroying{false};
    std::atomic<std::uint32_t> myState{kStateCreated};
    std::atomic<std::uint32_t> myIdleWait{kDefaultIdleWaitMs};
    std::atomic<std::uint32_t> myStopTimeout{kDefaultStopTimeoutMs};
    const std::uint64_t myStackSize;
    ThreadClock myClock;

    CommandQueue myQueue;
    CommandItem* myCurrentCommand = nullptr;  // guarded by myCurrentLock
    std::shared_ptr<Run> myRun;               // the live run; guarded by myCurrentLock

    std::unique_ptr<Thread> myThread;                  // guarded by myStartLock
    std::vector<std::unique_ptr<Thread>> myAbandoned;  // guarded by myStartLock

    Event myStopEvent{Event::Mode::kManualReset};
    Event myResumeEvent{Event::Mode::kAutoReset};
    Event myPausedEvent{Event::Mode::kAutoReset};
    Event myWorkEvent{Event::Mode::kAutoReset};  // set by every push; wakes the idle loop

    std::mutex myStartLock;
    std::mutex myPostLock;
    std::mutex myCurrentLock;
};

}  // namespace vjm
