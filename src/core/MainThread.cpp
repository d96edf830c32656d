/*
 * Runs commands one at a time on a thread of its own, while other threads post, wait, pause,
 * resume and stop. Post queues a command and signals myWorkEvent; RunLoop pops it, executes it and
 * waits again. SendRequest posts the same way, then waits for doneEvent and may replace a thread
 * that does not answer. myStartLock serialises starting, stopping, pausing and resuming, and is
 * taken before the other locks; myPostLock keeps posting apart from clearing; myCurrentLock covers
 * the pop, myCurrentCommand and the abandoned flag.
 */
#include "core/MainThread.h"

namespace vjm {

// One thread's run of the loop. Once abandoned (the thread was given up on while
// stuck in a call), the thread leaves as soon as that call returns, touching
// neither the queue nor the state.
struct MainThread::Run {
    bool abandoned = false;  // guarded by myCurrentLock
};

MainThread::MainThread(std::uint64_t stackSize) : myStackSize(stackSize) {}

MainThread::~MainThread() {
    // Set before the locks are taken, so that Post and Start already refuse while the thread is
    // being stopped.
    myDestroying.store(true);
    std::lock_guard<std::mutex> start(myStartLock);
    StopLocked(myStopTimeout.load());
    {
        // A Post that got past its first test has either pushed by now, and is cleared here, or
        // sees myDestroying under this lock.
        std::lock_guard<std::mutex> post(myPostLock);
        myQueue.Clear();
    }
    // Abandoned threads still run on this object until their call returns.
    myAbandoned.clear();
}

void MainThread::StopForDestruction(std::uint32_t timeoutMs) {
    myDestroying.store(true);
    std::lock_guard<std::mutex> start(myStartLock);
    StopLocked(timeoutMs == kUseStopTimeout ? myStopTimeout.load() : timeoutMs);
    myAbandoned.clear();
}

// Leaves the created state once, after which SendRequest accepts requests even though no thread
// runs yet; a second call gives S_FALSE.
HRESULT MainThread::Init() {
    std::uint32_t expected = kStateCreated;
    return myState.compare_exchange_strong(expected, kStateStarting) ? S_OK : S_FALSE;
}

HRESULT MainThread::Start() {
    std::lock_guard<std::mutex> start(myStartLock);
    return StartLocked();
}

HRESULT MainThread::StartLocked() {
    if (myDestroying.load())
        return S_FALSE;
    if (myThread && myThread->IsRunning())
        return S_FALSE;
    if (myThread) {
        myThread->Join(kInfinite);  // it has ended already
        myThread.reset();
    }
    // Both events may still be signalled from the last stop; a leftover stop signal would end the
    // new loop at its first wait.
    myStopEvent.Reset();
    myResumeEvent.Reset();
    myState.store(kStateStarting);
    // Each start gets its own Run, shared with the thread's lambda. An abandoned thread therefore
    // still finds its own flag set after myRun points to its successor's.
    auto run = std::make_shared<Run>();
    {
        std::lock_guard<std::mutex> current(myCurrentLock);
        myRun = run;
    }
    auto thread = std::make_unique<Thread>();
    if (Failed(thread->Start([this, run] { return RunLoop(run); }, myStackSize)))
        return E_FAIL;
    myThread = std::move(thread);
    return S_OK;
}

int MainThread::Stop(std::uint32_t timeoutMs) {
    std::lock_guard<std::mutex> start(myStartLock);
    return StopLocked(timeoutMs == kUseStopTimeout ? myStopTimeout.load() : timeoutMs);
}

// Expects myStartLock to be held. Returns 1 if the thread was abandoned, else 0; queued commands
// stay queued for a later start.
int MainThread::StopLocked(std::uint32_t timeoutMs) {
    myState.store(kStateStopping);
    // Must come before the resume event: a paused loop wakes on resume and then looks at
    // myStopEvent to choose between stopping and running.
    myStopEvent.Set();
    myResumeEvent.Set();
    int abandoned = 0;
    if (myThread) {
        if (!myThread->Join(timeoutMs)) {
            abandoned = 1;
            // The loop tests the flag under this same lock, so it cannot pop a command or change
            // the state after being given up.
            std::lock_guard<std::mutex> current(myCurrentLock);
            myRun->abandoned = true;
            // A request's caller is released now; an owned command stays with the
            // abandoned thread, which destroys it when its call returns.
            if (Request* request = AsRequest(myCurrentCommand))
                request->Abort();
            myCurrentCommand = nullptr;
            myAbandoned.push_back(std::move(myThread));
        }
        myThread.reset();
    }
    myState.store(kStateStopped);
    return abandoned;
}

void MainThread::PushPause() {
    if (Succeeded(myQueue.Push(new PauseCommand())))
        myWorkEvent.Set();
}

HRESULT MainThread::Pause(bool clearQueue) {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load() || myState.load() != kStateRunning)
        return S_FALSE;
    // Reset before the pause is queued, or an old resume signal would end the new pause at once.
    myResumeEvent.Reset();
    myPausedEvent.Reset();  // a pause that ended earlier must not count for this one
    PushPause();
    myPausedEvent.Wait(myStopTimeout.load());
    if (clearQueue) {
        std::lock_guard<std::mutex> post(myPostLock);
        myQueue.Clear();
    }
    return S_OK;
}

HRESULT MainThread::PauseAsync() {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load())
        return S_FALSE;
    myResumeEvent.Reset();
    PushPause();
    return S_OK;
}

HRESULT MainThread::PauseRequest(std::uint32_t timeoutMs) {
    Request request(kPauseRequestId);
    SendRequest(&request, timeoutMs, false);
    return request.result;
}

HRESULT MainThread::Resume(bool clearQueue) {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load())
        return S_FALSE;
    const std::uint32_t state = myState.load();
    if (state != kStateRunning && state != kStatePaused)
        return E_FAIL;
    HRESULT result = S_OK;
    if (state == kStatePaused && clearQueue) {
        std::lock_guard<std::mutex> post(myPostLock);
        myQueue.Clear();
    } else {
        // In a running loop this cancels pauses not yet taken: one queued pause gives 1 and S_OK,
        // none gives 0 and S_FALSE.
        const std::size_t cancelled = myQueue.RemoveById(kPauseCommandId);
        if (state == kStateRunning && cancelled == 0)
            result = S_FALSE;
    }
    myResumeEvent.Set();
    return result;
}

// A refused command is destroyed if it is owned, here or in Push, so the caller must not use it
// afterwards whatever the result.
HRESULT MainThread::Post(CommandItem* command) {
    if (command == nullptr)
        return E_FAIL;
    if (myDestroying.load()) {
        if (command->deleteAfterUse)
            delete command;
        return E_FAIL;
    }
    HRESULT result;
    {
        std::lock_guard<std::mutex> post(myPostLock);
        if (myDestroying.load()) {
            if (command->deleteAfterUse)
                delete command;
            return E_FAIL;
        }
        result = command->Validate();
        if (Failed(result)) {
            if (command->deleteAfterUse)
                delete command;
            return result;
        }
        result = myQueue.Push(command);
    }
    // Signalled after the push, so the woken loop finds the command. The loop may already have
    // executed and deleted it, so it is not touched again.
    if (Succeeded(result))
        myWorkEvent.Set();
    return result;
}

HRESULT MainThread::PostReplace(CommandItem* command) {
    if (command == nullptr)
        return E_POINTER;
    // Old entries go first, since removing after the post would discard the new command too. A
    // timed command with key 5 replaces queued ones with key 5 and leaves key 6 alone.
    if (std::optional<std::uint32_t> key = command->Key())
        myQueue.RemoveByIdAndKey(command->id, *key);
    else
        myQueue.RemoveById(command->id);
    return Post(command);
}

HRESULT MainThread::SendRequest(Request* request, std::uint32_t timeoutMs, bool retry) {
    if (request == nullptr)
        return E_POINTER;
    request->deleteAfterUse = false;
    const std::uint32_t state = myState.load();
    if (myDestroying.load() || state == kStateCreated || state == kStateStopping ||
        state == kStateStopped) {
        request->result = E_ABORT;
        return E_FAIL;
    }
    if (HRESULT posted = Post(request); Failed(posted)) {
        request->result = E_ABORT;
        return posted;
    }
    // The outcome tells whether the request was answered, not whether it succeeded: a result of
    // E_FAIL gives S_OK here.
    auto answered = [request] { return request->result == E_ABORT ? E_ABORT : S_OK; };
    HRESULT outcome = E_PENDING;
    for (int attempt = 0; outcome == E_PENDING; ++attempt) {
        const int woke = Event::WaitAny(request->doneEvent, myStopEvent, timeoutMs);
        if (woke == 0) {
            outcome = answered();
            break;
        }
        const bool stopping = woke == 1;
        bool stuck = false;
        {
            // Popping happens under this lock too: the request is either done, being
            // executed, or still queued, and cannot change between the tests.
            std::lock_guard<std::mutex> current(myCurrentLock);
            if (request->doneEvent.IsSet()) {
                outcome = answered();
                break;
            }
            stuck = myCurrentCommand == request;
            // With retry, attempts 0, 1 and 2 go round again and attempt 3 gives up, so there are
            // at most four waits. Without it the first is final.
            if (!stuck && (!retry || attempt >= 3)) {
                myQueue.Remove(request);
                // Set here as well because Remove does nothing on an empty queue.
                request->result = E_ABORT;
                outcome = E_ABORT;
                break;
            }
        }
        if (stuck && stopping) {
            // Someone else is stopping the thread: it will finish the call or abandon
            // it, which completes the request either way. Do not restart it.
            if (!request->doneEvent.Wait(timeoutMs))
                Stop(kStuckGraceMs);
            outcome = E_ABORT;
            if (!request->doneEvent.IsSet())
                request->Abort();
            break;
        }
        // Stop returning 0 means the thread ended in time and may have stored its own result,
        // which is overwritten to agree with the outcome; otherwise StopLocked has aborted the
        // request.
        if (stuck) {
            // The thread is stuck in this very request: replace it.
            if (Stop(kStuckGraceMs) == 0)
                request->result = E_ABORT;
            Start();
            outcome = E_ABORT;
            break;
        }
        // retry
        if (!stopping) {
            // The request stays queued across the restart, because StopLocked does not clear the
            // queue, and the new loop takes it up.
            Stop(kStuckGraceMs);
            Start();
        }
        outcome = E_PENDING;
    }
    // doneEvent is manual-reset and would otherwise still be signalled if the same request were
    // sent again.
    request->doneEvent.Reset();
    return outcome;
}

HRESULT MainThread::UpdateTime() {
    myClock.Update();
    return S_OK;
}

HRESULT MainThread::OnTick(std::int64_t /*elapsedMs*/) {
    return S_OK;
}
HRESULT MainThread::OnStart() {
    return S_OK;
}
HRESULT MainThread::OnStop() {
    return S_OK;
}

// Tests and stores under one lock, so an abandoned thread cannot overwrite the state set for its
// successor.
bool MainThread::SetStateIfCurrent(const Run& run, std::uint32_t state) {
    std::lock_guard<std::mutex> current(myCurrentLock);
    if (run.abandoned)
        return false;
    myState.store(state);
    return true;
}

namespace {
// The command thread whose loop runs on this thread, if any.
thread_local const MainThread* tLoopOwner = nullptr;
}  // namespace

bool MainThread::IsOnOwnThread() const {
    return tLoopOwner == this;
}

std::uint32_t MainThread::RunLoop(const std::shared_ptr<Run>& run) {
    tLoopOwner = this;
    try {
        if (!SetStateIfCurrent(*run, kStateRunning))
            return 0;
        if (Failed(OnStart()))
            return 0;
        for (;;) {
            if (myState.load() == kStateStopping) {
                {
                    std::lock_guard<std::mutex> current(myCurrentLock);
                    if (run->abandoned)
                        return 0;
                }
                OnStop();
                return 0;
            }
            const std::int64_t t0 = GetTime();
            UpdateTime();
            std::uint32_t wait = myIdleWait.load();
            CommandItem* command = nullptr;
            {
                std::lock_guard<std::mutex> current(myCurrentLock);
                if (run->abandoned)
                    return 0;
                bool pausing = false;
                // A pause command sets the paused state here but still goes through ExecuteCommand
                // before the loop waits at the end of the round.
                command = myQueue.PopReady(GetTime(), pausing);
                if (pausing)
                    myState.store(kStatePaused);
                myCurrentCommand = command;
            }
            if (command != nullptr) {
                // After a command the wait below only polls, so a filled queue drains without
                // idling.
                wait = 0;
                Request* request = AsRequest(command);
                if (request != nullptr && request->requestId == kPauseRequestId) {
                    std::lock_guard<std::mutex> current(myCurrentLock);
                    myState.store(kStatePaused);
                    request->result = S_OK;
                    myCurrentCommand = nullptr;
                    request->doneEvent.Set();
                } else if (request != nullptr) {
                    ExecuteRequest(request);
                    std::lock_guard<std::mutex> current(myCurrentLock);
                    if (run->abandoned)
                        return 0;  // the request was completed when the thread was given up
                    myCurrentCommand = nullptr;
                    // Set under the lock: SendRequest then sees the request either
                    // current or done, never neither while this thread still uses it.
                    request->doneEvent.Set();
                } else {
                    ExecuteCommand(command);
                    bool abandoned;
                    {
                        std::lock_guard<std::mutex> current(myCurrentLock);
                        // Once abandoned, myCurrentCommand belongs to the next thread and must not
                        // be cleared; the command itself is still this thread's to delete.
                        abandoned = run->abandoned;
                        if (!abandoned)
                            myCurrentCommand = nullptr;
                    }
                    if (command->deleteAfterUse)
                        delete command;
                    if (abandoned)
                        return 0;
                }
            }
            if (Event::WaitAny(myStopEvent, myWorkEvent, wait) == 0) {
                if (!SetStateIfCurrent(*run, kStateStopping))
                    return 0;
            } else {
                OnTick(GetTime() - t0);
            }
            if (myState.load() == kStatePaused) {
                {
                    std::lock_guard<std::mutex> current(myCurrentLock);
                    if (run->abandoned)
                        return 0;
                }
                myPausedEvent.Set();
                myResumeEvent.Wait(kInfinite);
                if (!SetStateIfCurrent(*run, myStopEvent.IsSet() ? kStateStopping : kStateRunning))
                    return 0;
            }
        }
    } catch (...) {
        // Dispose of the command that threw, as a stop would.
        std::lock_guard<std::mutex> current(myCurrentLock);
        // The current command is null if OnTick or OnStop threw, since the loop clears it after
        // each finished command.
        if (!run->abandoned && myCurrentCommand != nullptr) {
            if (Request* request = AsRequest(myCurrentCommand))
                request->Abort();
            else if (myCurrentCommand->deleteAfterUse)
                delete myCurrentCommand;
            myCurrentCommand = nullptr;
        }
        return 1;
    }
}

}  // namespace vjm
