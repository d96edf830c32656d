// Events of the library's devices, decoded through the type library tables, and
// their printed forms.
//
// TableEventSink is a sink for any of the three event interfaces: it answers
// IDispatch and turns each Invoke into a DeviceEvent named by the table (event
// name and parameter names), so what the tool prints always matches the type
// library. It runs on the firing object's command thread; the callback must be
// safe there. Reference-counted; create with new and hold in a ComPtr.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vjm/TypeLibrary.h"
#include "vjm/Unknown.h"

namespace vjm::tool {

struct DeviceEvent {
    std::int64_t tMs = 0;     // arrival, ms since the tool started
    std::string_view device;  // "joystick", "keypad", "jogdial"
    std::int32_t id = 0;      // the device id (the event's first argument)
    std::string_view name;    // "ButtonDown", ...
    // The further arguments with their parameter names.
    std::vector<std::pair<std::string_view, Variant>> args;

    // The integer argument of that name (0 if there is none).
    std::int32_t Int(std::string_view param) const;
    std::string Text(std::string_view param) const;
};

// {"t_ms", "device", "id", "event", <arguments under their parameter names>}.
nlohmann::ordered_json ToJson(const DeviceEvent& event);
// "  1234 ms  joystick 1  ButtonDown  buttonIndex=3"; error codes get their names.
std::string ToText(const DeviceEvent& event);

// "CONNECTED|ACQUIRED|ACTIVE" (or "none") for JOYSTICK_STATUS bits.
std::string StatusText(std::int32_t status);
// The type library name of an error code ("JOYSTICK_E_FAILED_SEND"), or hex.
std::string ErrorCodeText(std::int32_t code);

class TableEventSink final : public IDispatch {
  public:
    using Callback = std::function<void(const DeviceEvent&)>;

    TableEventSink(const IID& events, std::string_view device, Callback callback);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return ++myReferences; }
    std::uint32_t Release() override;
    HRESULT GetIDsOfNames(const std::string_view* names, std::uint32_t count, DISPID* ids) override;
    HRESULT Invoke(DISPID dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                   std::uint32_t* argError) override;

  private:
    ~TableEventSink() = default;

    const IID myEvents;
    const typelib::Interface* const myInterface;
    const std::string_view myDevice;
    const Callback myCallback;
    std::atomic<std::uint32_t> myReferences{0};
};

}  // namespace vjm::tool
