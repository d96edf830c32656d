/*
 * Runs DoWork on its own thread, periodically or once, and lets other threads stop, pause and
 * resume it. Control calls take turns on the start lock and talk to the loop through events. The
 * loop looks at stop and pause after each DoWork and wait, then posts the done command to the
 * owner as it leaves. Each thread holds its own Run record, whose abandoned flag, checked under
 * the run lock, keeps a thread that was given up on from changing state that may by then belong to
 * a successor.
 */
#include "core/WorkerThread.h"

#include "core/MainThread.h"
#include "diagnostics/Log.h"

namespace vjm {

// One thread's run. Once abandoned (Stop gave up on it), the thread leaves as soon
// as its DoWork returns, posting nothing and changing no state.
struct WorkerThread::Run {
    bool abandoned = false;  // guarded by myRunLock
};

WorkerThread::WorkerThread(std::uint64_t stackSize) : myStackSize(stackSize) {}

WorkerThread::~WorkerThread() {
    StopForDestruction();
    std::lock_guard<std::mutex> start(myStartLock);
    {
        std::lock_guard<std::mutex> run(myRunLock);
        // A done command that was never posted still belongs to this object.
        delete myDoneCommand;
        myDoneCommand = nullptr;
    }
}

void WorkerThread::StopForDestruction() {
    // Set before taking the start lock, so a start still waiting for that lock is refused, and
    // PostDone stops posting to the owner.
    myDestroying.store(true);
    std::lock_guard<std::mutex> start(myStartLock);
    StopLocked(kInfinite);
    myAbandoned.clear();  // joins threads still returning from a stuck DoWork
}

HRESULT WorkerThread::Init() {
    std::uint32_t expected = kStateCreated;
    return myState.compare_exchange_strong(expected, kStateInitialised) ? S_OK : S_FALSE;
}

HRESULT WorkerThread::Start(std::uint32_t intervalMs, MainThread* owner, CommandItem* doneCommand,
                            int priority) {
    std::lock_guard<std::mutex> start(myStartLock);
    const HRESULT result = StartThread(intervalMs, owner, doneCommand, false);
    if (result == S_OK)
        Thread::SetPriority(*myThread, priority);
    return result;
}

HRESULT WorkerThread::StartOnce(MainThread* owner, CommandItem* doneCommand, int priority) {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myThread && myThread->IsRunning())
        myThread->Wait(10);
    // Passing the current interval back keeps it unchanged; RunOnce does not use it.
    const HRESULT result = StartThread(myInterval.load(), owner, doneCommand, true);
    if (result == S_OK)
        Thread::SetPriority(*myThread, priority);
    return result;
}

HRESULT WorkerThread::StartThread(std::uint32_t intervalMs, MainThread* owner,
                                  CommandItem* doneCommand, bool once) {
    if (myDestroying.load() || (myThread && myThread->IsRunning())) {
        // Ownership passed with the call, so a refused command is destroyed here.
        delete doneCommand;
        return myDestroying.load() ? E_FAIL : S_FALSE;
    }
    if (myThread) {
        myThread->Join(kInfinite);  // it has ended already
        myThread.reset();
    }
    // The stop event is manual-reset and stays set after a Stop; left set, it would make the new
    // thread leave at its first wait.
    myStopEvent.Reset();
    myInterval.store(intervalMs);
    myOwner.store(owner);
    // Shared with the thread's lambda, so an abandoned thread can still read its own flag after
    // myRun points to a later run.
    auto run = std::make_shared<Run>();
    {
        std::lock_guard<std::mutex> lock(myRunLock);
        delete myDoneCommand;
        myDoneCommand = doneCommand;
        myRun = run;
    }
    // A periodic thread counts as running from here on, so that a pause or a setter
    // that comes right after Start() finds it running rather than still starting.
    const std::uint32_t previousState = myState.load();
    // A one-time run sets the running state itself, in RunOnce.
    if (!once)
        myState.store(kStateRunning);
    auto thread = std::make_unique<Thread>();
    const HRESULT started =
        once ? thread->Start([this, run] { return RunOnce(run); }, myStackSize)
             : thread->Start([this, run] { return RunPeriodic(run); }, myStackSize);
    if (Failed(started)) {
        myState.store(previousState);
        return E_FAIL;
    }
    myThread = std::move(thread);
    return S_OK;
}

int WorkerThread::Stop(std::uint32_t timeoutMs) {
    std::lock_guard<std::mutex> start(myStartLock);
    return StopLocked(timeoutMs == kUseStopTimeout ? myStopTimeout.load() : timeoutMs);
}

int WorkerThread::StopLocked(std::uint32_t timeoutMs) {
    myState.store(kStateStopping);
    // The stop event must be set before the resume event: a paused thread woken by the resume
    // checks the stop event to choose between leaving and going on.
    myStopEvent.Set();
    myResumeEvent.Set();
    if (!myThread) {
        myState.store(kStateStopped);
        return 1;
    }
    int abandoned = 0;
    if (!myThread->Join(timeoutMs)) {
        abandoned = 1;
        VJM_LOG_ERROR("", "Terminate WorkerThread");
        {
            std::lock_guard<std::mutex> lock(myRunLock);
            // Setting the flag under the run lock means the old thread either finished its state
            // change before this, and the store below overwrites it, or sees the flag and changes
            // nothing.
            myRun->abandoned = true;
        }
        myAbandoned.push_back(std::move(myThread));
    }
    myThread.reset();
    myState.store(kStateStopped);
    return abandoned;
}

HRESULT WorkerThread::Pause() {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load() || myState.load() != kStateRunning)
        return S_FALSE;
    // Both events may still be set from earlier use. An old resume would end the new pause at
    // once, and an old idle signal would end the wait below before the thread has paused.
    myResumeEvent.Reset();
    myIdleEvent.Reset();
    myPauseRequestEvent.Set();
    // A pause request does not cut the loop's interval wait short, so this can last for a DoWork
    // call plus the rest of the interval. The start lock stays held meanwhile.
    myIdleEvent.Wait(myStopTimeout.load());
    return S_OK;
}

HRESULT WorkerThread::PauseAsync() {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load())
        return S_FALSE;
    myPauseRequestEvent.Set();
    return S_OK;
}

HRESULT WorkerThread::Resume() {
    std::lock_guard<std::mutex> start(myStartLock);
    if (myDestroying.load())
        return E_FAIL;
    const std::uint32_t state = myState.load();  // before the thread can move on
    myResumeEvent.Set();
    return state == kStateRunning || state == kStatePaused ? S_OK : E_FAIL;
}

HRESULT WorkerThread::SetInterval(std::int32_t intervalMs) {
    if (intervalMs < 1)
        return E_INVALIDARG;
    myInterval.store(static_cast<std::uint32_t>(intervalMs));
    return S_OK;
}

HRESULT WorkerThread::UpdateTime() {
    myClock.Update();
    return S_OK;
}

bool WorkerThread::SetStateIfCurrent(const Run& run, std::uint32_t state) {
    std::lock_guard<std::mutex> lock(myRunLock);
    if (run.abandoned)
        return false;
    // Check and store share one lock hold, so the run cannot be abandoned between them.
    myState.store(state);
    return true;
}

void WorkerThread::PostDone(const Run& run) {
    CommandItem* done = nullptr;
    MainThread* owner = myOwner.load();
    {
        std::lock_guard<std::mutex> lock(myRunLock);
        if (run.abandoned || myDestroying.load() || owner == nullptr)
            return;
        done = myDoneCommand;
        // Clearing the field passes ownership on, so the destructor or the next start does not
        // delete a posted command. The post itself happens after the lock is released.
        myDoneCommand = nullptr;
    }
    if (done != nullptr)
        owner->Post(done);
}

std::uint32_t WorkerThread::RunPeriodic(const std::shared_ptr<Run>& run) {
    {
        // The state is already running (set by Start), or stopping if a Stop came first.
        std::lock_guard<std::mutex> lock(myRunLock);
        if (run->abandoned)
            return 0;
    }
    UpdateTime();
    bool leaving = false;
    while (!leaving && myState.load() != kStateStopping) {
        std::uint32_t state = kStateRunning;
        if (Failed(DoWork()))
            state = kStateStopping;
        {
            // While DoWork ran, Stop may have given up and a new thread may have started, so check
            // before touching the shared clock, events or state.
            std::lock_guard<std::mutex> lock(myRunLock);
            if (run->abandoned)
                return 0;
        }
        // The clock was last updated when the previous wait ended, so the difference is the time
        // DoWork took. With an interval of 50 ms, a 12 ms call leaves a wait of 38 ms and a 60 ms
        // call leaves none.
        const std::int64_t t0 = GetTime();
        UpdateTime();
        const std::int64_t elapsed = GetTime() - t0;
        const std::uint32_t interval = myInterval.load();
        const std::uint32_t wait = elapsed >= static_cast<std::int64_t>(interval)
                                       ? 0
                                       : interval - static_cast<std::uint32_t>(elapsed);
        const bool stopSignalled = WaitForStop(wait);
        UpdateTime();
        if (stopSignalled)
            state = kStateStopping;
        // A pause asked for in this pass wins over a stop: the thread pauses and
        // leaves at the first resume.
        if (myPauseRequestEvent.Wait(0))
            state = kStatePaused;
        if (!SetStateIfCurrent(*run, state))
            return 0;
        if (state == kStatePaused) {
            myIdleEvent.Set();
            // No time limit is needed, because Stop sets the resume event too.
            myResumeEvent.Wait(kInfinite);
            if (myStopEvent.IsSet()) {
                if (!SetStateIfCurrent(*run, kStateStopping))
                    return 0;
                leaving = true;
            } else {
                myIdleEvent.Reset();
                if (!SetStateIfCurrent(*run, kStateRunning))
                    return 0;
            }
        } else if (state == kStateStopping) {
            leaving = true;
        }
    }
    // Wakes a Pause or WaitUntilIdle caller even when the thread ended instead of pausing. The
    // state stays at stopping until Stop or a new start changes it.
    myIdleEvent.Set();
    PostDone(*run);
    return 0;
}

std::uint32_t WorkerThread::RunOnce(const std::shared_ptr<Run>& run) {
    myIdleEvent.Reset();
    if (!SetStateIfCurrent(*run, kStateRunning))
        return 0;
    // A stop that came before the thread got this far skips the work, but the done command is
    // still posted.
    if (!myStopEvent.IsSet())
        DoWork();
    {
        std::lock_guard<std::mutex> lock(myRunLock);
        if (run->abandoned)
            return 0;
    }
    myIdleEvent.Set();
    PostDone(*run);
    SetStateIfCurrent(*run, kStateStopped);
    return 0;
}

}  // namespace vjm
