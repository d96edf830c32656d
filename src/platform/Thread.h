// One operating-system thread with an exit code.
//
// Owns a std::thread that runs the procedure given to Start() and keeps the
// procedure's return value as the exit code. An exception that escapes the
// procedure ends the thread with exit code 1. Threads cannot be killed: a caller
// that gives up waiting keeps the Thread object (or moves it elsewhere) and the
// destructor joins the thread, waiting as long as it takes.
//
// Start(), Wait()/Join() and the destructor belong to the owning thread;
// IsRunning(), ExitCode() and Id() may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/Result.h"

namespace vjm {

class Thread {
  public:
    using Procedure = std::function<std::uint32_t()>;

    Thread();
    ~Thread();  // joins a thread that was started and not yet joined (detaches itself)
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the procedure on a new thread. The stack reservation is ignored (the
    // platform default is used; every caller passes 0). E_FAIL if the thread cannot
    // be created or this object already has a thread that was not joined.
    HRESULT Start(Procedure procedure, std::uint64_t stackSize = 0);

    // True from Start() until the procedure has returned.
    bool IsRunning() const;

    // Waits up to the time-out for the procedure to return; true if it has (or if
    // there is no thread). Does not join. Called on the thread itself, it returns
    // false at once.
    bool Wait(std::uint32_t timeoutMs) const;

    // Wait(), then joins the thread if it ended. True if there is no thread left.
    bool Join(std::uint32_t timeoutMs);

    // True if a thread was started and not yet joined.
    bool HasThread() const { return myThread.joinable(); }

    // The procedure's return value once it has returned.
    std::optional<std::uint32_t> ExitCode() const;

    std::thread::id Id() const;

    // Thread priorities are not changed on Linux (that needs privileges); the call
    // is accepted and does nothing.
    static void SetPriority(Thread& thread, int priority);

    // True if the calling thread is this object's thread.
    bool IsCurrent() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> myShared;
    std::thread myThread;
};

}  // namespace vjm
