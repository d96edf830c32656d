/*
 * Tests how event sinks are connected, fired and disconnected, first on a ConnectionList alone and
 * then through the connection points of a created keypad. The sinks either log their calls as text
 * or count them, and the tests compare that record with the expected order. The list tests also
 * change the list from inside an event and from a second thread, so Fire has to cope with both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/ConnectionPoint.h"
#include "vjm/VellJoystickModule.h"

namespace vjm {
namespace {

using automation::ConnectionList;

// A typed sink that records every event as text and can run an action inside an
// event (to connect or disconnect others while the event is being fired).
class RecordingSink : public JoystickEventSink {
  public:
    // The log is borrowed and must outlive the sink.
    explicit RecordingSink(std::string name, std::vector<std::string>* log)
        : myName(std::move(name)), myLog(log) {}

    HRESULT ButtonDown(std::int32_t id, std::int32_t button) override {
        return Record("ButtonDown(" + std::to_string(id) + "," + std::to_string(button) + ")");
    }
    HRESULT JoystickMove(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z) override {
        return Record("JoystickMove(" + std::to_string(id) + "," + std::to_string(x) + "," +
                      std::to_string(y) + "," + std::to_string(z) + ")");
    }
    HRESULT Error(std::int32_t id, std::int32_t code, std::string_view text) override {
        return Record("Error(" + std::to_string(id) + "," + std::to_string(code) + "," +
                      std::string(text) + ")");
    }

    // Runs once, inside the next event that arrives.
    std::function<void()> duringEvent;
    // Returned from each recorded event; a failure code lets a test see how Fire treats a failing
    // sink.
    HRESULT answer = S_OK;

  private:
    HRESULT Record(const std::string& event) {
        myLog->push_back(myName + ":" + event);
        // The action is taken out of the member before it runs, so an event fired from within it,
        // or a later one, does not run it again. `answer` is read afterwards, so the sink must
        // still be alive even if the action has disconnected it.
        if (auto action = std::exchange(duringEvent, nullptr))
            action();
        return answer;
    }
    std::string myName;
    std::vector<std::string>* myLog;
};

ComPtr<IDispatch> AsDispatch(RecordingSink* sink) {
    return ComPtr<IDispatch>(sink);
}

// Id 3 and button 7, logged as "ButtonDown(3,7)" when fired as event 1.
const Variant kButton[] = {Variant(3), Variant(7)};

TEST(ConnectionListTest, FiresInConnectionOrderPastAFailingSink) {
    std::vector<std::string> log;
    ConnectionList list;
    EXPECT_EQ(list.Fire(1, kButton), S_OK) << "no sink: nothing to do";
    auto* first = new RecordingSink("first", &log);
    // The first sink fails, yet the second must still be called, and its S_OK is what Fire
    // returns.
    first->answer = E_FAIL;
    const std::uint32_t a = list.Add(AsDispatch(first));
    const std::uint32_t b = list.Add(AsDispatch(new RecordingSink("second", &log)));
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);

    EXPECT_EQ(list.Fire(1, kButton), S_OK) << "the last sink's result";
    EXPECT_EQ(log, (std::vector<std::string>{"first:ButtonDown(3,7)", "second:ButtonDown(3,7)"}));

    const Variant error[] = {Variant(3), Variant(JOYSTICK_E_FAILED_SEND),
                             Variant("Unable to send command to camera: timeout")};
    log.clear();
    EXPECT_TRUE(list.Remove(b));
    // The cookie went with the first removal, so using it again finds nothing.
    EXPECT_FALSE(list.Remove(b));
    // With the second sink gone the failing one is also the last, so its E_FAIL comes through.
    EXPECT_EQ(list.Fire(5, error), E_FAIL);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "first:Error(3,-2147220477,Unable to send command to camera: timeout)"}));
}

TEST(ConnectionListTest, ConnectingAndDisconnectingDuringAnEvent) {
    std::vector<std::string> log;
    ConnectionList list;
    auto* first = new RecordingSink("first", &log);
    auto* second = new RecordingSink("second", &log);
    list.Add(AsDispatch(first));
    const std::uint32_t secondCookie = list.Add(AsDispatch(second));
    // Relies on a new list giving 1 as its first cookie.
    std::uint32_t firstCookie = 1;
    // During the event the first sink disconnects itself and the second sink and
    // connects a third: the second is skipped at once, the third only sees the next event.
    first->duringEvent = [&] {
        // These calls re-enter the list while Fire is running, so Fire cannot hold a non-recursive
        // lock across a sink call. The test keeps no ComPtr to the first sink either, so Fire
        // needs a reference of its own until the call returns.
        EXPECT_TRUE(list.Remove(firstCookie));
        EXPECT_TRUE(list.Remove(secondCookie));
        list.Add(AsDispatch(new RecordingSink("third", &log)));
    };
    list.Fire(1, kButton);
    EXPECT_EQ(log, (std::vector<std::string>{"first:ButtonDown(3,7)"}));
    log.clear();
    // The action has been used up, so this round changes nothing and shows who is still connected.
    list.Fire(1, kButton);
    EXPECT_EQ(log, (std::vector<std::string>{"third:ButtonDown(3,7)"}));
}

// Counts events without touching shared state, for the concurrency test.
class CountingSink : public JoystickEventSink {
  public:
    HRESULT JoystickMove(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        ++moves;
        return S_OK;
    }
    // Atomic because the firing thread increments it while the test thread reads it.
    std::atomic<int> moves{0};
};

TEST(ConnectionListTest, FiringWhileAnotherThreadConnectsAndDisconnects) {
    ConnectionList list;
    // Stays connected throughout, so there is a sink whose progress can be watched.
    ComPtr<CountingSink> steady(new CountingSink);
    list.Add(ComPtr<IDispatch>(steady.Get()));
    std::atomic<bool> done{false};
    const Variant move[] = {Variant(1), Variant(2), Variant(3), Variant(4)};
    std::thread firing([&] {
        while (!done.load()) list.Fire(3, move);
    });
    for (int i = 0; i < 2000; ++i) {
        ComPtr<CountingSink> sink(new CountingSink);
        const std::uint32_t cookie = list.Add(ComPtr<IDispatch>(sink.Get()));
        // EXPECT and not ASSERT: returning early would destroy a joinable std::thread, which
        // terminates the process.
        EXPECT_TRUE(list.Remove(cookie));
    }
    // Wait until the steady sink has seen at least one event fired after the churn.
    const int seen = steady->moves.load();
    while (steady->moves.load() <= seen) std::this_thread::yield();
    // Set only after the wait above, which needs the other thread to go on firing. The join comes
    // before the list and the arguments leave scope.
    done.store(true);
    firing.join();
}

// An object that answers no event interface and no IDispatch.
class UnknownOnly final : public IUnknown {
  public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = iid == IUnknown::kIid ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The test object lives on the stack, so the counts are fixed and Release never deletes.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
};

TEST(ConnectionPointTest, AdviseAndUnadviseThroughTheContainer) {
    ComPtr<IVellKeyPad> keyPad;
    ASSERT_EQ(CreateInstance(CLSID_VellKeyPad, keyPad), S_OK);
    std::vector<std::string> log;
    ComPtr<RecordingSink> sink(new RecordingSink("sink", &log));

    std::uint32_t cookie = 0;
    // The refusal depends on the event interface asked for; the same sink connects below.
    EXPECT_EQ(Advise(keyPad.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie),
              CONNECT_E_NOCONNECTION)
        << "a keypad has no joystick events";
    ASSERT_EQ(Advise(keyPad.Get(), _IVellKeyPadEvents::kIid, sink.Get(), &cookie), S_OK)
        << "any sink that answers IDispatch connects";
    EXPECT_NE(cookie, 0u);
    // This cookie was not handed out, and the failed call must leave the real connection in place,
    // as the next line checks.
    EXPECT_EQ(Unadvise(keyPad.Get(), _IVellKeyPadEvents::kIid, cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(Unadvise(keyPad.Get(), _IVellKeyPadEvents::kIid, cookie), S_OK);
    EXPECT_EQ(Unadvise(keyPad.Get(), _IVellKeyPadEvents::kIid, cookie), CONNECT_E_NOCONNECTION);

    ComPtr<IConnectionPointContainer> container = keyPad.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(_IVellKeyPadEvents::kIid, point.Put()), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, _IVellKeyPadEvents::kIid);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    UnknownOnly notASink;
    // A sink that offers nothing but IUnknown is refused.
    EXPECT_EQ(point->Advise(&notASink, &cookie), CONNECT_E_CANNOTCONNECT);
    // The variable still held the old cookie before the two refused calls, so 0 shows that it was
    // cleared.
    EXPECT_EQ(cookie, 0u);

    // A connected sink is released with the object.
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    // The point and the container are dropped as well as the keypad, since a reference to either
    // might keep the object alive.
    point.Reset();
    container.Reset();
    keyPad.Reset();
    // AddRef returns the new count: the test's one reference plus this one. A connection still
    // holding the sink would make it 3. The Release below takes the extra reference back.
    EXPECT_EQ(sink->AddRef(), 2u) << "only the test's reference is left";
    sink->Release();

    ComPtr<IVellJoystickHandler> handler;
    ASSERT_EQ(CreateInstance("CVellJoystickHandler", handler), S_OK);
    EXPECT_EQ(Advise(handler.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie),
              CONNECT_E_NOCONNECTION)
        << "the handler's container has no connection points";
}

}  // namespace
}  // namespace vjm
