/*
 * Turns raw IDispatch calls into named events and prints them as JSON or text.
 * TableEventSink::Invoke looks up the dispatch id in the type library tables, pairs each argument
 * with its parameter name and hands the finished DeviceEvent to the callback. Receivers then read
 * arguments by name or pass the event to ToJson or ToText. Device, event and parameter names are
 * held as string views, so the text behind them must outlive the event.
 */
#include "DeviceEvents.h"

#include <cinttypes>
#include <cstdio>

#include "Console.h"
#include "vjm/Dispatch.h"
#include "vjm/Enums.h"

namespace vjm::tool {

// A missing parameter and a real 0 look the same to the caller, which suits tests on status bits.
std::int32_t DeviceEvent::Int(std::string_view param) const {
    for (const auto& [name, value] : args) {
        if (name == param)
            return value.Int32();
    }
    return 0;
}

std::string DeviceEvent::Text(std::string_view param) const {
    for (const auto& [name, value] : args) {
        if (name == param)
            return value.Text();
    }
    return {};
}

nlohmann::ordered_json ToJson(const DeviceEvent& event) {
    nlohmann::ordered_json object = {
        {"t_ms", event.tMs}, {"device", event.device}, {"id", event.id}, {"event", event.name}};
    for (const auto& [name, value] : event.args) {
        std::string key(name);
        switch (value.Type()) {
            case VT_I4:
                object[key] = value.Int32();
                break;
            case VT_BSTR:
                object[key] = value.Text();
                break;
            case VT_R4:
                object[key] = value.Float();
                break;
            case VT_BOOL:
                // Compared with VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
                object[key] = value.Bool() != VARIANT_FALSE;
                break;
            default:
                // An unhandled type still gets its key, with null as the value.
                object[key] = nullptr;
        }
    }
    return object;
}

// Unknown bits are ignored, so a status made up only of those also reads "none".
std::string StatusText(std::int32_t status) {
    std::string text;
    auto add = [&](std::int32_t bit, const char* name) {
        if (status & bit)
            text += (text.empty() ? "" : "|") + std::string(name);
    };
    add(JOYSTICK_CONNECTED, "CONNECTED");
    add(JOYSTICK_ACQUIRED, "ACQUIRED");
    add(JOYSTICK_ACTIVE, "ACTIVE");
    return text.empty() ? "none" : text;
}

std::string ErrorCodeText(std::int32_t code) {
    for (const auto& enumeration : typelib::GetLibrary().enumerations) {
        // Looks only at error enumerations, because the same number may stand for something else
        // in another one. The first match in table order wins.
        if (enumeration.name.find("_ERROR") == std::string_view::npos)
            continue;
        for (const auto& value : enumeration.values) {
            if (value.value == code)
                return std::string(value.name);
        }
    }
    char hex[16];
    // The unsigned cast gives the usual form of an HRESULT: -2147467259 prints as 0x80004005.
    std::snprintf(hex, sizeof hex, "0x%08" PRIX32, static_cast<std::uint32_t>(code));
    return hex;
}

std::string ToText(const DeviceEvent& event) {
    char head[96];
    // The views need not end in a null character, so they are copied into strings for %s. The
    // temporaries live until the call returns, and snprintf cuts the head to the buffer size.
    std::snprintf(head, sizeof head, "%7" PRId64 " ms  %s %d  %s", event.tMs,
                  std::string(event.device).c_str(), event.id, std::string(event.name).c_str());
    std::string text = head;
    for (const auto& [name, value] : event.args) {
        text += "  " + std::string(name) + "=";
        // The type is tested before the names, so Int32 is not asked of a string argument.
        if (value.Type() == VT_BSTR) {
            text += "\"" + value.Text() + "\"";
        } else if (name == "errorCode") {
            text += std::to_string(value.Int32()) + " (" + ErrorCodeText(value.Int32()) + ")";
        } else if (name == "oldStatus" || name == "newStatus") {
            text += StatusText(value.Int32());
        } else {
            text += std::to_string(value.Int32());
        }
    }
    return text;
}

// Keeps only a view of device, so the caller's text must outlive the sink.
TableEventSink::TableEventSink(const IID& events, std::string_view device, Callback callback)
    : myEvents(events),
      myInterface(typelib::FindInterface(events)),
      myDevice(device),
      myCallback(std::move(callback)) {}

HRESULT TableEventSink::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // Only IDispatch: the typed event members are not implemented here.
    if (iid == IUnknown::kIid || iid == IDispatch::kIid) {
        *object = static_cast<IDispatch*>(this);
        // The caller receives its own reference and must give it back with Release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t TableEventSink::Release() {
    // The count is kept in a local because the object may be gone by the return. It starts at 0,
    // so the first holder's AddRef makes it 1.
    const std::uint32_t left = --myReferences;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TableEventSink::GetIDsOfNames(const std::string_view* names, std::uint32_t count,
                                      DISPID* ids) {
    return GetIDsOfNamesOf(myEvents, names, count, ids);
}

HRESULT TableEventSink::Invoke(DISPID dispId, std::uint16_t, std::span<Variant> args, Variant*,
                               std::uint32_t*) {
    // Without an entry for the interface in the tables, no event can be named.
    if (myInterface == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    for (const typelib::Member& member : myInterface->members) {
        if (member.dispId != dispId)
            continue;
        // The empty check protects args[0], which is read as the device id below.
        if (args.size() != member.params.size() || args.empty())
            return DISP_E_BADPARAMCOUNT;
        DeviceEvent event;
        event.tMs = MsSinceStart();
        event.device = myDevice;
        event.id = args[0].Int32();
        event.name = member.name;
        // Starts at 1 because argument 0 has already become the id; args[i] and params[i] share
        // the same order.
        for (std::size_t i = 1; i < args.size(); ++i) {
            event.args.emplace_back(member.params[i].name, args[i]);
        }
        // Runs on the calling thread, and the event is a local, so a callback that needs it later
        // must copy it.
        myCallback(event);
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace vjm::tool
