// vjm list: every joystick, keypad and jog dial the three handlers find.
#include <string>

#include "Command.h"
#include "Console.h"
#include "DeviceEvents.h"
#include "Devices.h"

namespace vjm::tool {
namespace {

constexpr OptionDef kOptions[] = {{"json", false}};

// The getters' results are not checked; a value that a getter does not fill in is listed as 0 or
// an empty string. `index` is the position in the handler's enumeration, while `id` comes from the
// device.
nlohmann::ordered_json DescribeJoystick(std::int32_t index, IVellJoystick& joystick) {
    std::int32_t id = 0, status = 0, axes = 0, buttons = 0;
    std::string name, guid, productGuid;
    joystick.get_Id(&id);
    joystick.get_Name(&name);
    joystick.get_Status(&status);
    joystick.get_Guid(&guid);
    joystick.get_ProductGuid(&productGuid);
    joystick.get_NbrAxes(&axes);
    joystick.get_NbrButtons(&buttons);
    // A list of pairs that each start with a string becomes a JSON object, and ordered_json keeps
    // the keys in the order written here.
    return {{"index", index},   {"id", id},          {"name", name},
            {"status", status}, {"guid", guid},      {"productGuid", productGuid},
            {"axes", axes},     {"buttons", buttons}};
}

nlohmann::ordered_json DescribeKeyPad(std::int32_t index, IVellKeyPad& keypad) {
    std::int32_t id = 0, rows = 0, chars = 0;
    std::string name;
    keypad.get_Id(&id);
    keypad.get_Name(&name);
    keypad.get_NbrDisplayRows(&rows);
    keypad.get_NbrDisplayChars(&chars);
    return {{"index", index},
            {"id", id},
            {"name", name},
            {"displayRows", rows},
            {"displayChars", chars}};
}

nlohmann::ordered_json DescribeJogDial(std::int32_t index, IVellJogDial& jogdial) {
    std::int32_t id = 0;
    std::string name;
    jogdial.get_Id(&id);
    jogdial.get_Name(&name);
    return {{"index", index}, {"id", id}, {"name", name}};
}

// Appends the description of each of the handler's `count` devices to `into`.
template <class Handler, class Device>
void DescribeAll(Handler* handler, std::int32_t count,
                 HRESULT (Handler::*get)(std::int32_t, Device**),
                 nlohmann::ordered_json (*describe)(std::int32_t, Device&),
                 nlohmann::ordered_json& into) {
    // An empty handler is passed with a count of 0, so the loop body does not run and the null
    // pointer is not used.
    for (std::int32_t i = 0; i < count; ++i) {
        ComPtr<Device> device;
        // Skips a device on anything but S_OK, other success codes included. The remaining devices
        // keep their own index, so the list may read 0, 2 when device 1 could not be fetched.
        if ((handler->*get)(i, device.Put()) != S_OK)
            continue;
        into.push_back(describe(i, *device));
        // The description holds copies of the values, so the device can be closed as soon as it
        // has been appended.
        device->Close();
    }
}

nlohmann::ordered_json ListDevices(const Handlers& handlers) {
    // The three arrays exist from the start, so a kind without devices appears as [] in the JSON,
    // and PrintText can look up each key without testing for it.
    nlohmann::ordered_json result = {{"joysticks", nlohmann::ordered_json::array()},
                                     {"keypads", nlohmann::ordered_json::array()},
                                     {"jogdials", nlohmann::ordered_json::array()}};
    // The getter passed here fixes both template types, so handler, getter and describe function
    // must belong to the same kind of device.
    DescribeAll(handlers.joysticks.Get(), CountJoysticks(handlers.joysticks.Get()),
                &IVellJoystickHandler::GetJoystick, DescribeJoystick, result["joysticks"]);
    DescribeAll(handlers.keypads.Get(), CountKeyPads(handlers.keypads.Get()),
                &IVellKeyPadHandler::GetKeyPad, DescribeKeyPad, result["keypads"]);
    DescribeAll(handlers.jogdials.Get(), CountJogDials(handlers.jogdials.Get()),
                &IVellJogDialHandler::GetJogDial, DescribeJogDial, result["jogdials"]);
    return result;
}

// Prints from the same JSON that --json puts out, so a field added to a Describe function is
// available here too. `devices` is const, and looking up a missing key in a const object is not
// allowed: the names must match those in ListDevices.
void PrintText(const nlohmann::ordered_json& devices) {
    Console& out = Console::Instance();
    const auto& joysticks = devices["joysticks"];
    // Counts the devices described, which can be fewer than the handler enumerated.
    out.Line("joysticks: " +
             (joysticks.empty() ? std::string("none") : std::to_string(joysticks.size())));
    for (const auto& j : joysticks) {
        // dump() writes the name as a JSON string, with quotes and escapes, which keeps a name
        // with spaces or control characters readable on one line. The status is turned into words
        // here, while the JSON output keeps the number.
        out.Line("  " + j["index"].dump() + "  id " + j["id"].dump() + "  " + j["name"].dump() +
                 "  status " + StatusText(j["status"].get<std::int32_t>()) + "  axes " +
                 j["axes"].dump() + "  buttons " + j["buttons"].dump());
        // get<std::string>() rather than dump(), so the GUIDs appear without quotes.
        out.Line("     guid " + j["guid"].get<std::string>() + "  product " +
                 j["productGuid"].get<std::string>());
    }
    const auto& keypads = devices["keypads"];
    out.Line("keypads: " +
             (keypads.empty() ? std::string("none") : std::to_string(keypads.size())));
    for (const auto& k : keypads) {
        // Rows come before characters: 2 rows of 16 characters print as "display 2x16".
        out.Line("  " + k["index"].dump() + "  id " + k["id"].dump() + "  " + k["name"].dump() +
                 "  display " + k["displayRows"].dump() + "x" + k["displayChars"].dump());
    }
    const auto& jogdials = devices["jogdials"];
    out.Line("jog dials: " +
             (jogdials.empty() ? std::string("none") : std::to_string(jogdials.size())));
    for (const auto& d : jogdials) {
        out.Line("  " + d["index"].dump() + "  id " + d["id"].dump() + "  " + d["name"].dump());
    }
}

// Finding no device is a normal result here and still returns 0; a joystick handler that cannot be
// created ends the command with a ToolError.
int Run(const ParsedArgs& args) {
    Handlers handlers = CreateHandlers(true, true, true);
    nlohmann::ordered_json devices = ListDevices(handlers);
    if (args.Has("json")) {
        Console::Instance().Json(devices);
    } else {
        PrintText(devices);
    }
    return 0;
}

}  // namespace

// The table entry is built at the first call and lives until the program ends, so callers may keep
// the reference.
const Command& ListCommand() {
    static const Command command{
        "list", "list every joystick, keypad and jog dial", "[--json]", kOptions, 0, Run,
    };
    return command;
}

}  // namespace vjm::tool
