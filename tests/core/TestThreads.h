// A command thread for tests that records what it runs and can be told to block.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/MainThread.h"

namespace vjm::testing {

// A gate that a blocked call waits on until the test opens it.
class Gate {
  public:
    void Open() { myOpen.Set(); }
    void WaitOpen() { myOpen.Wait(kInfinite); }

  private:
    // Manual reset keeps the gate open once opened: an Open that comes before WaitOpen is not
    // lost, and later waiters pass straight through.
    Event myOpen{Event::Mode::kManualReset};
};

// The overrides run on the command thread, or on two of them when one was abandoned, while the
// test calls the public methods. All recorded data and actions are therefore guarded by myMutex.
class RecordingThread : public MainThread {
  public:
    struct Executed {
        std::uint32_t id;
        std::thread::id thread;
        std::int64_t clock;
    };

    // The thread has to be stopped here, not in the base destructor: by then the overrides and the
    // members they use would already be gone.
    ~RecordingThread() override { StopForDestruction(); }

    // What a command (by id) or a request (by requestId) does when executed.
    void OnCommand(std::uint32_t id, std::function<void(CommandItem*)> action) {
        // An action may be set while the thread runs; it replaces an earlier one for the same id.
        std::lock_guard<std::mutex> lock(myMutex);
        myCommandActions[id] = std::move(action);
    }
    void OnRequest(std::uint32_t requestId, std::function<void(Request*)> action) {
        std::lock_guard<std::mutex> lock(myMutex);
        myRequestActions[requestId] = std::move(action);
    }

    // Makes command `id` open `entered` and then wait until `release` is opened.
    void BlockCommand(std::uint32_t id, Gate& entered, Gate& release) {
        // Holds the gates by reference, so both must exist for as long as the command may still be
        // running.
        OnCommand(id, [&entered, &release](CommandItem*) {
            entered.Open();
            release.WaitOpen();
        });
    }

    // Waits until `count` commands and requests have been executed.
    bool WaitForExecuted(std::size_t count) {
        std::unique_lock<std::mutex> lock(myMutex);
        // Counts everything since construction, not since the last call. Gives false if the count
        // is not reached within ten seconds, so a hang becomes a failed test.
        return myChanged.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return myExecuted.size() >= count; });
    }
    std::vector<Executed> GetExecuted() {
        std::lock_guard<std::mutex> lock(myMutex);
        // Returns a copy, which the test can walk through without the lock while the thread goes
        // on recording.
        return myExecuted;
    }
    std::vector<std::uint32_t> ExecutedIds() {
        std::vector<std::uint32_t> ids;
        for (const Executed& e : GetExecuted()) ids.push_back(e.id);
        return ids;
    }
    int StartCount() {
        std::lock_guard<std::mutex> lock(myMutex);
        return myStarts;
    }

    using MainThread::UpdateTime;

  protected:
    HRESULT ExecuteCommand(CommandItem* command) override {
        // The action is copied under the lock but called without it. It may block for long, and
        // the test must still be able to read the records meanwhile.
        std::function<void(CommandItem*)> action;
        {
            std::lock_guard<std::mutex> lock(myMutex);
            auto found = myCommandActions.find(command->id);
            if (found != myCommandActions.end())
                action = found->second;
        }
        if (action)
            action(command);
        // Recorded after the action has returned, so a blocked command does not show up until it
        // is released.
        Record(command->id);
        return S_OK;
    }
    HRESULT ExecuteRequest(Request* request) override {
        std::function<void(Request*)> action;
        {
            std::lock_guard<std::mutex> lock(myMutex);
            auto found = myRequestActions.find(request->requestId);
            if (found != myRequestActions.end())
                action = found->second;
        }
        if (action)
            action(request);
        else
            request->result = S_OK;
        // Requests are listed by requestId in the same list as command ids. Where an action was
        // set, the result is left to that action.
        Record(request->requestId);
        return S_OK;
    }
    HRESULT OnStart() override {
        std::lock_guard<std::mutex> lock(myMutex);
        // Counts replacement threads too, which is how tests detect that a stuck thread was
        // replaced.
        ++myStarts;
        return S_OK;
    }

  private:
    void Record(std::uint32_t id) {
        std::lock_guard<std::mutex> lock(myMutex);
        // Called on the executing thread, so the entry shows which thread ran the item and the
        // clock at its end.
        myExecuted.push_back({id, std::this_thread::get_id(), GetTime()});
        myChanged.notify_all();
    }

    std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<Executed> myExecuted;
    std::map<std::uint32_t, std::function<void(CommandItem*)>> myCommandActions;
    std::map<std::uint32_t, std::function<void(Request*)>> myRequestActions;
    int myStarts = 0;
};

}  // namespace vjm::testing
