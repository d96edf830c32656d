// Test doubles of the nine interfaces: every member records its call as text
// ("SetConfiguration(1,2,3,4,0.5,1.5,-1)") and writes fixed values to its out
// parameters (42, 2.5, VARIANT_TRUE, "text", a new object).
#pragma once

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "vjm/Dispatch.h"

namespace vjm::testing {

// Base of the fakes below. It answers QueryInterface, counts references and turns calls into text;
// DispatchImpl supplies the remaining IDispatch members. A derived fake only has to override the
// members of its interface and pass their name and arguments to Call.
template <class Interface>
class Fake : public DispatchImpl<Interface> {
  public:
    using InterfaceType = Interface;

    // The same pointer answers for IUnknown, IDispatch and the interface itself. Any other id is
    // refused, and the target is set to null so that the caller is not left with a stale pointer.
    // The target itself must not be null, as it is written on both paths.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == Interface::kIid) {
            *object = static_cast<Interface*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at zero, so a fake fresh from new belongs to nobody until its first AddRef.
    // Releasing it before that would wrap the unsigned count to 4294967295 and the object would
    // not be deleted.
    std::uint32_t AddRef() override { return ++myReferences; }
    std::uint32_t Release() override {
        // The new count is kept in a local because the object may be gone by the return statement.
        // Since the decrement is atomic, only the one caller that sees zero deletes.
        const std::uint32_t left = --myReferences;
        if (left == 0)
            delete this;
        return left;
    }

    // Holds the latest call only, as each Call overwrites it. It has no lock, so read it on the
    // thread that made the call.
    std::string lastCall;
    // Call does not reset this, so a value set here stays in force until it is changed. It does
    // not stop the out parameters from being written either: a call that answers a failure still
    // fills them.
    HRESULT nextResult = S_OK;  // what the next call answers

  protected:
    // Virtual because Release deletes through this base, and the whole derived fake has to be
    // destroyed.
    virtual ~Fake() = default;

    // Builds the text and answers nextResult. The type of each argument selects the Append
    // overload, so a value is printed and a pointer is treated as an out parameter. GetJoystick(3,
    // &j) gives "GetJoystick(3,*)" and puts a new fake into j.
    template <class... A>
    HRESULT Call(std::string_view name, A... args) {
        std::ostringstream text;
        text << name << '(';
        // The fold below works through the arguments from left to right, and this flag leaves out
        // the comma before the first one. With no arguments the fold does nothing and the text is,
        // for example, "Activate()".
        bool first = true;
        ((text << (first ? "" : ","), Append(text, args), first = false), ...);
        text << ')';
        lastCall = text.str();
        return nextResult;
    }

  private:
    // Each value type used by the interfaces has its own overload, so that it is printed as
    // passed.
    static void Append(std::ostringstream& text, std::int32_t v) { text << v; }
    static void Append(std::ostringstream& text, std::int64_t v) { text << v; }
    static void Append(std::ostringstream& text, float v) { text << v; }
    // Printed as a number, so VARIANT_TRUE appears as -1 and a raw 1 stays distinguishable from
    // it.
    static void Append(std::ostringstream& text, VARIANT_BOOL v) { text << v; }
    // Text goes in without quotes or escapes, so a comma inside a string looks like one between
    // two arguments.
    static void Append(std::ostringstream& text, std::string_view v) { text << v; }
    // From here on the overloads take out parameters. The fixed values differ by type, which lets
    // a test see that the right kind of value came back.
    static void Append(std::ostringstream& text, std::int32_t* v) { Out(text, v, 42); }
    static void Append(std::ostringstream& text, float* v) { Out(text, v, 2.5f); }
    static void Append(std::ostringstream& text, VARIANT_BOOL* v) { Out(text, v, VARIANT_TRUE); }
    static void Append(std::ostringstream& text, std::string* v) { Out(text, v, "text"); }
    // Only declared here: the body needs the concrete fakes, which are defined further down
    // because they derive from this class.
    template <class I>
    static void Append(std::ostringstream& text, I** v);

    // Writes a star instead of the address, so the recorded text is the same on each run. A null
    // target is accepted and also recorded as a star; it just receives nothing.
    template <class T, class V>
    static void Out(std::ostringstream& text, T* target, V value) {
        text << '*';
        if (target)
            *target = value;
    }

    std::atomic<std::uint32_t> myReferences{0};
};

// Each override passes its own member name as text, so a test can tell from lastCall which member
// a dispatched call reached. The name has to be kept in step with the member by hand.
class FakeJoystick : public Fake<IVellJoystick> {
  public:
    HRESULT get_Id(std::int32_t* v) override { return Call("get_Id", v); }
    HRESULT put_Id(std::int32_t v) override { return Call("put_Id", v); }
    HRESULT get_Status(std::int32_t* v) override { return Call("get_Status", v); }
    HRESULT get_NbrAxes(std::int32_t* v) override { return Call("get_NbrAxes", v); }
    HRESULT get_NbrButtons(std::int32_t* v) override { return Call("get_NbrButtons", v); }
    HRESULT get_Name(std::string* v) override { return Call("get_Name", v); }
    HRESULT get_NetworkTimeout(std::int32_t* v) override { return Call("get_NetworkTimeout", v); }
    HRESULT put_NetworkTimeout(std::int32_t v) override { return Call("put_NetworkTimeout", v); }
    HRESULT get_PollInterval(std::int32_t* v) override { return Call("get_PollInterval", v); }
    HRESULT put_PollInterval(std::int32_t v) override { return Call("put_PollInterval", v); }
    HRESULT get_PTZControlURL(std::string* v) override { return Call("get_PTZControlURL", v); }
    HRESULT put_PTZControlURL(std::string_view v) override { return Call("put_PTZControlURL", v); }
    HRESULT get_Username(std::string* v) override { return Call("get_Username", v); }
    HRESULT put_Username(std::string_view v) override { return Call("put_Username", v); }
    HRESULT get_Password(std::string* v) override { return Call("get_Password", v); }
    HRESULT put_Password(std::string_view v) override { return Call("put_Password", v); }
    HRESULT get_Guid(std::string* v) override { return Call("get_Guid", v); }
    HRESULT get_ProductGuid(std::string* v) override { return Call("get_ProductGuid", v); }
    HRESULT Activate() override { return Call("Activate"); }
    HRESULT DeActivate() override { return Call("DeActivate"); }
    // Only the axis is an input here, so a call for axis 0 is recorded as
    // "GetConfiguration(0,*,*,*,*,*,*)".
    HRESULT GetConfiguration(std::int32_t a, std::int32_t* b, std::int32_t* c, std::int32_t* d,
                             float* e, float* f, VARIANT_BOOL* g) override {
        return Call("GetConfiguration", a, b, c, d, e, f, g);
    }
    HRESULT SetConfiguration(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                             float e, float f, VARIANT_BOOL g) override {
        return Call("SetConfiguration", a, b, c, d, e, f, g);
    }
    HRESULT MapAxis(std::int32_t a, std::int32_t b) override { return Call("MapAxis", a, b); }
    HRESULT SetParent(std::int64_t a, VARIANT_BOOL b) override { return Call("SetParent", a, b); }
    HRESULT Close() override { return Call("Close"); }
    HRESULT RunControlPanel(std::int64_t a) override { return Call("RunControlPanel", a); }
    HRESULT SetProxy(std::string_view a, std::string_view b, std::string_view c) override {
        return Call("SetProxy", a, b, c);
    }
};

// The lookups do not search for anything: whatever the index, name or guid, they create a new
// FakeJoystick with one reference for the caller to release. This happens even when nextResult is
// a failure.
class FakeJoystickHandler : public Fake<IVellJoystickHandler> {
  public:
    HRESULT EnumerateJoysticks(std::int32_t* n) override { return Call("EnumerateJoysticks", n); }
    HRESULT GetJoystick(std::int32_t i, IVellJoystick** j) override {
        return Call("GetJoystick", i, j);
    }
    HRESULT GetJoystickById(std::int32_t i, IVellJoystick** j) override {
        return Call("GetJoystickById", i, j);
    }
    HRESULT GetJoystickByName(std::string_view n, IVellJoystick** j) override {
        return Call("GetJoystickByName", n, j);
    }
    HRESULT GetJoystickByGuid(std::string_view g, IVellJoystick** j) override {
        return Call("GetJoystickByGuid", g, j);
    }
    HRESULT GetJoystickByProductGuid(std::string_view g, IVellJoystick** j) override {
        return Call("GetJoystickByProductGuid", g, j);
    }
};

// The event members have no out parameters, so a test sees just the recorded text and chooses the
// answer through nextResult.
class FakeJoystickEvents : public Fake<_IVellJoystickEvents> {
  public:
    HRESULT ButtonDown(std::int32_t a, std::int32_t b) override { return Call("ButtonDown", a, b); }
    HRESULT ButtonUp(std::int32_t a, std::int32_t b) override { return Call("ButtonUp", a, b); }
    HRESULT JoystickMove(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override {
        return Call("JoystickMove", a, b, c, d);
    }
    HRESULT StatusChange(std::int32_t a, std::int32_t b, std::int32_t c) override {
        return Call("StatusChange", a, b, c);
    }
    HRESULT Error(std::int32_t a, std::int32_t b, std::string_view c) override {
        return Call("Error", a, b, c);
    }
};

class FakeJogDial : public Fake<IVellJogDial> {
  public:
    HRESULT Activate() override { return Call("Activate"); }
    HRESULT DeActivate() override { return Call("DeActivate"); }
    HRESULT Close() override { return Call("Close"); }
    HRESULT get_Id(std::int32_t* v) override { return Call("get_Id", v); }
    HRESULT put_Id(std::int32_t v) override { return Call("put_Id", v); }
    HRESULT get_Name(std::string* v) override { return Call("get_Name", v); }
};

// As in the joystick handler, each lookup with a target creates a separate FakeJogDial, so two
// calls with the same id give two objects.
class FakeJogDialHandler : public Fake<IVellJogDialHandler> {
  public:
    HRESULT EnumerateJogDials(std::int32_t* n) override { return Call("EnumerateJogDials", n); }
    HRESULT GetJogDial(std::int32_t i, IVellJogDial** j) override {
        return Call("GetJogDial", i, j);
    }
    HRESULT GetJogDialById(std::int32_t i, IVellJogDial** j) override {
        return Call("GetJogDialById", i, j);
    }
    HRESULT GetJogDialByName(std::string_view n, IVellJogDial** j) override {
        return Call("GetJogDialByName", n, j);
    }
};

class FakeJogDialEvents : public Fake<_IVellJogDialEvents> {
  public:
    HRESULT ButtonDown(std::int32_t a, std::int32_t b) override { return Call("ButtonDown", a, b); }
    HRESULT ButtonUp(std::int32_t a, std::int32_t b) override { return Call("ButtonUp", a, b); }
    HRESULT ShuttleMove(std::int32_t a, std::int32_t b) override {
        return Call("ShuttleMove", a, b);
    }
    HRESULT JogMove(std::int32_t a, std::int32_t b) override { return Call("JogMove", a, b); }
    HRESULT Error(std::int32_t a, std::int32_t b, std::string_view c) override {
        return Call("Error", a, b, c);
    }
};

class FakeKeyPad : public Fake<IVellKeyPad> {
  public:
    HRESULT Activate() override { return Call("Activate"); }
    HRESULT DeActivate() override { return Call("DeActivate"); }
    HRESULT Close() override { return Call("Close"); }
    HRESULT SetBackLight(std::int32_t a, VARIANT_BOOL b) override {
        return Call("SetBackLight", a, b);
    }
    HRESULT get_Id(std::int32_t* v) override { return Call("get_Id", v); }
    HRESULT put_Id(std::int32_t v) override { return Call("put_Id", v); }
    HRESULT get_Name(std::string* v) override { return Call("get_Name", v); }
    HRESULT SetAllKeysBackLight(VARIANT_BOOL a) override { return Call("SetAllKeysBackLight", a); }
    HRESULT SetAllKeysBackLightBrightness(std::int32_t a) override {
        return Call("SetAllKeysBackLightBrightness", a);
    }
    HRESULT SetDisplayState(VARIANT_BOOL a) override { return Call("SetDisplayState", a); }
    HRESULT SetDisplayContrast(std::int32_t a) override { return Call("SetDisplayContrast", a); }
    HRESULT ClearDisplay() override { return Call("ClearDisplay"); }
    // The text sits between the two numbers, so the order of the arguments shows: row 1, "ab" and
    // 2 are recorded as "SetDisplayTextRow(1,ab,2)".
    HRESULT SetDisplayTextRow(std::int32_t a, std::string_view b, std::int32_t c) override {
        return Call("SetDisplayTextRow", a, b, c);
    }
    HRESULT SetDisplayText(std::string_view a) override { return Call("SetDisplayText", a); }
    HRESULT get_NbrDisplayRows(std::int32_t* v) override { return Call("get_NbrDisplayRows", v); }
    HRESULT get_NbrDisplayChars(std::int32_t* v) override { return Call("get_NbrDisplayChars", v); }
};

class FakeKeyPadHandler : public Fake<IVellKeyPadHandler> {
  public:
    HRESULT EnumerateKeyPads(std::int32_t* n) override { return Call("EnumerateKeyPads", n); }
    HRESULT GetKeyPad(std::int32_t i, IVellKeyPad** k) override { return Call("GetKeyPad", i, k); }
    HRESULT GetKeyPadById(std::int32_t i, IVellKeyPad** k) override {
        return Call("GetKeyPadById", i, k);
    }
    HRESULT GetKeyPadByName(std::string_view n, IVellKeyPad** k) override {
        return Call("GetKeyPadByName", n, k);
    }
};

class FakeKeyPadEvents : public Fake<_IVellKeyPadEvents> {
  public:
    HRESULT ButtonDown(std::int32_t a, std::int32_t b) override { return Call("ButtonDown", a, b); }
    HRESULT ButtonUp(std::int32_t a, std::int32_t b) override { return Call("ButtonUp", a, b); }
    HRESULT Error(std::int32_t a, std::int32_t b, std::string_view c) override {
        return Call("Error", a, b, c);
    }
};

// Object out parameters receive a new fake of the interface with one reference.
template <class I>
struct FakeOf;
// The general template has no definition, so an object out parameter of an interface without a
// specialization here fails to compile. A new such interface needs its fake and its entry.
template <>
struct FakeOf<IVellJoystick> {
    using Type = FakeJoystick;
};
template <>
struct FakeOf<IVellJogDial> {
    using Type = FakeJogDial;
};
template <>
struct FakeOf<IVellKeyPad> {
    using Type = FakeKeyPad;
};

// Two template headers are needed, one for the class and one for the member, since this is a
// member template defined outside its class template.
template <class Interface>
template <class I>
void Fake<Interface>::Append(std::ostringstream& text, I** v) {
    // The star is written before the null check, so a null object parameter is recorded in the
    // same way as the other out parameters.
    text << '*';
    if (!v)
        return;
    auto* object = new typename FakeOf<I>::Type;
    // Raises the count from zero to the one reference the caller receives, so that a single
    // Release deletes the object.
    object->AddRef();
    *v = object;
}

}  // namespace vjm::testing
