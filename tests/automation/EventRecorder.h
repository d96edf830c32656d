// A joystick event sink for tests: records every event as text
// ("ButtonDown(0,3)", "StatusChange(0,1,5)"), lets a test wait for an entry, can
// hold the event thread inside JoystickMove until the test opens the gate, and
// answers with a chosen result. Events may arrive on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vjm/EventSinks.h"

namespace vjm::testing {

class EventRecorder : public JoystickEventSink {
  public:
    static constexpr std::chrono::seconds kWait{10};  // reached only when a test fails

    explicit EventRecorder(std::string name = "", std::vector<std::string>* shared = nullptr)
        : myName(std::move(name)), myShared(shared) {}

    HRESULT ButtonDown(std::int32_t id, std::int32_t button) override {
        return Record("ButtonDown(" + Join({id, button}) + ")");
    }
    HRESULT ButtonUp(std::int32_t id, std::int32_t button) override {
        return Record("ButtonUp(" + Join({id, button}) + ")");
    }
    HRESULT JoystickMove(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z) override {
        {
            std::unique_lock<std::mutex> lock(myMutex);
            if (myGateClosed) {
                myHeldInMove = true;
                myChanged.notify_all();
                myChanged.wait(lock, [&] { return !myGateClosed; });
            }
        }
        return Record("JoystickMove(" + Join({id, x, y, z}) + ")");
    }
    HRESULT StatusChange(std::int32_t id, std::int32_t from, std::int32_t to) override {
        return Record("StatusChange(" + Join({id, from, to}) + ")");
    }
    HRESULT Error(std::int32_t id, std::int32_t code, std::string_view text) override {
        return Record("Error(" + Join({id, code}) + "," + std::string(text) + ")");
    }

    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(myMutex);
        return myEvents;
    }
    // Waits until an event at position `from` or later satisfies `match`; true if
    // one did in time.
    bool WaitFor(const std::function<bool(const std::string&)>& match, std::size_t from = 0) {
        std::unique_lock<std::mutex> lock(myMutex);
        return myChanged.wait_for(lock, kWait, [&] {
            for (std::size_t i = from; i < myEvents.size(); ++i)
                if (match(myEvents[i]))
                    return true;
            return false;
        });
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> lock(myMutex);
        return myEvents.size();
    }
    bool WaitFor(const std::string& event) {
        return WaitFor([&](const std::string& e) { return e == event; });
    }

    void CloseGate() {
        std::lock_guard<std::mutex> lock(myMutex);
        myGateClosed = true;
    }
    // Waits until the event thread is held at the gate.
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(myMutex);
        return myChanged.wait_for(lock, kWait, [&] { return myHeldInMove; });
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(myMutex);
        myGateClosed = false;
        myChanged.notify_all();
    }

    void SetAnswer(HRESULT answer) {
        std::lock_guard<std::mutex> lock(myMutex);
        myAnswer = answer;
    }

  private:
    static std::string Join(std::initializer_list<std::int32_t> values) {
        std::string text;
        for (std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    HRESULT Record(std::string event) {
        std::lock_guard<std::mutex> lock(myMutex);
        if (myShared)
            myShared->push_back(myName + ":" + event);
        myEvents.push_back(std::move(event));
        myChanged.notify_all();
        return myAnswer;
    }

    const std::string myName;
    std::vector<std::string>* const myShared;  // guarded by myMutex
    mutable std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<std::string> myEvents;  // guarded by myMutex
    bool myGateClosed = false;          // guarded by myMutex
    bool myHeldInMove = false;          // guarded by myMutex
    HRESULT myAnswer = S_OK;            // guarded by myMutex
};

}  // namespace vjm::testing
