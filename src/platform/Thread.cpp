/*
 * Runs a procedure on a std::thread and reports its end through a shared state block. Start marks
 * the block as running; the thread's wrapper records the exit code, clears the mark and wakes the
 * waiters. Wait looks only at that block, while Join and the destructor also release the
 * std::thread, which must happen before the object can be started again.
 */
#include "platform/Thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace vjm {

// What the running procedure shares with the Thread object; it outlives either.
struct Thread::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    bool running = false;                   // guarded by mutex
    std::optional<std::uint32_t> exitCode;  // guarded by mutex
};

Thread::Thread() : myShared(std::make_shared<Shared>()) {}

Thread::~Thread() {
    if (!myThread.joinable())
        return;
    // A thread that drops its own Thread object cannot join itself; it ends on its own.
    if (IsCurrent())
        myThread.detach();
    else
        myThread.join();
}

HRESULT Thread::Start(Procedure procedure, std::uint64_t /*stackSize*/) {
    if (myThread.joinable() || !procedure)
        return E_FAIL;
    {
        std::lock_guard<std::mutex> lock(myShared->mutex);
        // Set before the thread exists. Set afterwards, it could overwrite the false of a
        // procedure that had already returned, and Wait() would never see the end.
        myShared->running = true;
        myShared->exitCode.reset();
    }
    // The thread holds its own reference, so the block survives when the destructor detaches and
    // the Thread object is gone.
    std::shared_ptr<Shared> shared = myShared;
    try {
        myThread = std::thread([shared, procedure = std::move(procedure)] {
            std::uint32_t code = 1;
            try {
                code = procedure();
            } catch (...) {
                code = 1;
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->running = false;
            shared->exitCode = code;
            shared->ended.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread was created, so the mark is taken back; otherwise a wait without limit would
        // hang.
        std::lock_guard<std::mutex> lock(myShared->mutex);
        myShared->running = false;
        return E_FAIL;
    }
    return S_OK;
}

bool Thread::IsRunning() const {
    std::lock_guard<std::mutex> lock(myShared->mutex);
    return myShared->running;
}

bool Thread::Wait(std::uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(myShared->mutex);
    if (myShared->running && IsCurrent())
        return false;  // waiting for itself would only run out the time-out
    auto ended = [this] { return !myShared->running; };
    if (timeoutMs == 0xFFFFFFFFu) {
        myShared->ended.wait(lock, ended);
        return true;
    }
    return myShared->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool Thread::Join(std::uint32_t timeoutMs) {
    if (!myThread.joinable())
        return true;
    if (!Wait(timeoutMs))
        return false;
    // The procedure has returned by now, so this join waits only for the wrapper's last steps.
    // After a time-out the thread stays joinable and Join() can be called again.
    myThread.join();
    return true;
}

std::optional<std::uint32_t> Thread::ExitCode() const {
    std::lock_guard<std::mutex> lock(myShared->mutex);
    return myShared->exitCode;
}

std::thread::id Thread::Id() const {
    return myThread.get_id();
}

bool Thread::IsCurrent() const {
    // False when there is no thread: an empty std::thread has the default id, which no running
    // thread shares.
    return myThread.get_id() == std::this_thread::get_id();
}

void Thread::SetPriority(Thread& /*thread*/, int /*priority*/) {}

}  // namespace vjm
