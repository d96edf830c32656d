/*
 * Builds a SimInputWorld from a JSON scenario given as text, as a file or through an environment
 * variable. ParseSimScenario parses the text, turns each element of "joysticks" into a
 * SimJoystickSpec and hands it to AddJoystick, which checks what depends on several fields
 * together. The Read functions check one value each and throw a FieldError carrying its path.
 * Parse and content errors become one message that starts with the source name, and a world is
 * returned only when the whole document was accepted.
 */
#include "devicelibs/sim/SimScenario.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vjm {
namespace {

using nlohmann::json;

// A content error at a field path; caught at the top and turned into the message.
struct FieldError {
    // Built up on the way down, as in joysticks[0].timeline[2].x, so the message names the exact
    // spot.
    std::string path;
    std::string what;
};

// Words the found value for an error message. Signed and unsigned integers are one kind to the
// reader of a scenario, though the library stores them apart.
const char* KindName(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number with a fraction";
        default:
            return "an unusable value";
    }
}

// Never returns, so the Read functions can go on to use the value after the check without an else
// branch.
[[noreturn]] void Expected(const std::string& path, const char* wanted, const json& found) {
    throw FieldError{path, std::string("expected ") + wanted + ", found " + KindName(found)};
}

std::string ReadString(const json& value, const std::string& path) {
    if (!value.is_string())
        Expected(path, "a string", value);
    return value.get<std::string>();
}

bool ReadBool(const json& value, const std::string& path) {
    if (!value.is_boolean())
        Expected(path, "true or false", value);
    return value.get<bool>();
}

// Accepts integers within minimum..maximum, both included. A number written as 5.0 counts as a
// fraction and is refused. The maximum must not be negative, since it is also compared as
// unsigned.
std::int64_t ReadInteger(const json& value, const std::string& path, std::int64_t minimum,
                         std::int64_t maximum) {
    if (!value.is_number_integer())
        Expected(path, "an integer", value);
    // Tested before the conversion to a signed type: 18446744073709551615 would otherwise turn
    // into -1 and pass for an axis position.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(maximum)) {
        throw FieldError{
            path, "must be from " + std::to_string(minimum) + " to " + std::to_string(maximum)};
    }
    const std::int64_t number = value.get<std::int64_t>();
    if (number < minimum || number > maximum) {
        throw FieldError{
            path, "must be from " + std::to_string(minimum) + " to " + std::to_string(maximum)};
    }
    return number;
}

Guid ReadGuid(const json& value, const std::string& path) {
    const std::string text = ReadString(value, path);
    std::optional<Guid> guid = GuidFromString(text, true);
    if (!guid) {
        throw FieldError{path,
                         "\"" + text + "\" is not a GUID (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)"};
    }
    return *guid;
}

// Used for "plug" and "unplug", which name an event. A false there would say nothing, so it is
// refused and not ignored.
void RequireTrue(const json& value, const std::string& path) {
    if (!ReadBool(value, path))
        throw FieldError{path, "must be true (leave it out otherwise)"};
}

// Reads one timeline entry. Only fields that are present are set, and ApplyLocked leaves
// everything else as it was. Whether the joystick has the named axes and buttons is left to
// AddJoystick, because the joystick's own fields may not have been read yet.
SimTimelineEntry ReadEntry(const json& item, const std::string& path) {
    if (!item.is_object())
        Expected(path, "an object", item);
    if (!item.contains("at"))
        throw FieldError{path, "\"at\" is missing"};
    SimTimelineEntry entry;
    for (const auto& [key, value] : item.items()) {
        const std::string field = path + "." + key;
        if (key == "at") {
            // The upper limit is 2147483647 ms, a little under 25 days.
            entry.at = static_cast<std::uint32_t>(ReadInteger(value, field, 0, 0x7FFFFFFF));
        } else if (std::optional<SimAxis> axis = SimAxisFromName(key)) {
            entry.positions[*axis] = static_cast<std::int32_t>(
                ReadInteger(value, field, -kSimNominalRange, kSimNominalRange));
        } else if (key == "buttons") {
            if (!value.is_object())
                Expected(field, "an object of button index: true/false", value);
            for (const auto& [index, pressed] : value.items()) {
                const std::string button = field + ".\"" + index + "\"";
                // JSON keys are strings, so the index is checked by hand. At most four digits keep
                // std::stoi from throwing or overflowing, and signs and spaces are refused.
                if (index.empty() || index.size() > 4 ||
                    index.find_first_not_of("0123456789") != std::string::npos) {
                    throw FieldError{button, "expected a button index (0, 1, ...)"};
                }
                entry.buttons[std::stoi(index)] = ReadBool(pressed, button);
            }
        } else if (key == "unplug") {
            RequireTrue(value, field);
            entry.plugged = false;
        } else if (key == "plug") {
            RequireTrue(value, field);
            if (entry.plugged)
                throw FieldError{field, "an entry cannot both plug and unplug"};
            entry.plugged = true;
        } else if (key == "readFails") {
            entry.readFails = ReadBool(value, field);
        } else {
            throw FieldError{field, "unknown field"};
        }
    }
    // Looks at the object itself and so does not depend on the order of the keys. When "plug" is
    // read before "unplug", the loop merely overwrites the first value.
    if (item.contains("plug") && item.contains("unplug")) {
        throw FieldError{path, "an entry cannot both plug and unplug"};
    }
    return entry;
}

// Instance and product GUIDs of a joystick that does not name its own.
Guid DefaultGuid(std::uint32_t tag, std::size_t index) {
    // Adding the position in the array gives each joystick its own GUID: with tag 0x51a00001 the
    // third joystick, index 2, gets 0x51a00003. Reordering the joysticks in a scenario therefore
    // changes their default GUIDs.
    return Guid{tag + static_cast<std::uint32_t>(index),
                0x5130,
                0x11cf,
                {0xbf, 0xc7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

SimJoystickSpec ReadJoystick(const json& item, const std::string& path, std::size_t index) {
    if (!item.is_object())
        Expected(path, "an object", item);
    if (!item.contains("name"))
        throw FieldError{path, "\"name\" is missing"};
    SimJoystickSpec spec;
    // Set before the fields are read so that GUIDs given in the scenario replace them. The two
    // tags differ, which keeps instance and product GUIDs apart.
    spec.instanceGuid = DefaultGuid(0x51a00001, index);
    spec.productGuid = DefaultGuid(0x51b00001, index);
    for (const auto& [key, value] : item.items()) {
        const std::string field = path + "." + key;
        if (key == "name") {
            spec.name = ReadString(value, field);
        } else if (key == "productName") {
            spec.productName = ReadString(value, field);
        } else if (key == "instanceGuid") {
            spec.instanceGuid = ReadGuid(value, field);
        } else if (key == "productGuid") {
            spec.productGuid = ReadGuid(value, field);
        } else if (key == "axes") {
            if (!value.is_array())
                Expected(field, "an array of axis names", value);
            // A new specification starts with x and y. Clearing it makes the list replace them, so
            // an empty array gives a joystick without axes, while leaving the field out keeps the
            // two.
            spec.axes.clear();
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string axisPath = field + "[" + std::to_string(i) + "]";
                const std::string name = ReadString(value[i], axisPath);
                std::optional<SimAxis> axis = SimAxisFromName(name);
                if (!axis) {
                    throw FieldError{axisPath, "unknown axis \"" + name +
                                                   "\" (x, y, z, rx, ry, rz, slider0, slider1)"};
                }
                spec.axes.push_back(*axis);
            }
        } else if (key == "buttons") {
            // The limits here and for "povs" equal kMaxButtons and kMaxPovs in SimInputWorld.cpp.
            // Checking here also ensures that the value fits in an int.
            spec.buttons = static_cast<int>(ReadInteger(value, field, 0, 1024));
        } else if (key == "povs") {
            spec.povs = static_cast<int>(ReadInteger(value, field, 0, 4));
        } else if (key == "plugged") {
            spec.plugged = ReadBool(value, field);
        } else if (key == "failDataFormat") {
            spec.dataFormatFails = ReadBool(value, field);
        } else if (key == "timeline") {
            if (!value.is_array())
                Expected(field, "an array", value);
            for (std::size_t i = 0; i < value.size(); ++i) {
                spec.timeline.push_back(ReadEntry(value[i], field + "[" + std::to_string(i) + "]"));
            }
        } else {
            // Unknown fields are errors, so a misspelt name is reported and not silently dropped.
            throw FieldError{field, "unknown field"};
        }
    }
    return spec;
}

// 1-based line and column of the byte at 1-based position `byte`.
std::string Position(std::string_view text, std::size_t byte) {
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Returns null and sets the error on failure. The clock is handed on to the world by reference and
// has to outlive it.
std::shared_ptr<SimInputWorld> ParseSimScenario(std::string_view text, const std::string& source,
                                                const TickClock& clock, std::string& error) {
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // e.what() reads "[json.exception.parse_error.101] parse error at line ..., column ...:
        // <reason>"; keep only the reason after the position.
        std::string reason = e.what();
        // The first colon followed by a space ends the library's own position text. If there is
        // none, the whole message is kept.
        const std::size_t colon = reason.find(": ");
        if (colon != std::string::npos)
            reason = reason.substr(colon + 2);
        error = source + ": " + Position(text, e.byte) + ": " + reason;
        return nullptr;
    }
    auto world = SimInputWorld::Create(clock);
    try {
        if (!document.is_object())
            Expected("(top level)", "an object", document);
        // An object without "joysticks" is valid and gives a world with no controllers.
        if (!document.contains("joysticks"))
            return world;
        const json& joysticks = document["joysticks"];
        if (!joysticks.is_array())
            Expected("joysticks", "an array", joysticks);
        for (std::size_t i = 0; i < joysticks.size(); ++i) {
            const std::string path = "joysticks[" + std::to_string(i) + "]";
            std::string problem;
            // On a refusal the joysticks added so far go away with the world, so no partly filled
            // world is returned. The problem starts with a field name, which makes the joined path
            // read like joysticks[0].axes[2].
            if (!world->AddJoystick(ReadJoystick(joysticks[i], path, i), problem)) {
                error = source + ": " + path + "." + problem;
                return nullptr;
            }
        }
    } catch (const FieldError& e) {
        error = source + ": " + e.path + ": " + e.what;
        return nullptr;
    } catch (const json::exception& e) {
        error = source + ": " + e.what();
        return nullptr;
    }
    return world;
}

std::shared_ptr<SimInputWorld> LoadSimScenarioFile(const std::string& path, const TickClock& clock,
                                                   std::string& error) {
    // Binary mode leaves line ends untouched, so the byte positions in parse errors match the
    // file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be opened";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Only a real read error ends here. An empty file passes and is then reported by the parser as
    // invalid JSON.
    if (file.bad()) {
        error = path + ": cannot be read";
        return nullptr;
    }
    return ParseSimScenario(text.str(), path, clock, error);
}

// Gives the whole process one shared world, loaded on the first call that finds the variable set.
// Unset or empty gives null without touching the error, while a failed load gives null with the
// error filled in, so callers can tell the two apart if they pass in an empty string.
std::shared_ptr<SimInputWorld> SimulationWorldFromEnvironment(std::string& error) {
    static std::mutex mutex;
    static std::shared_ptr<SimInputWorld> world;  // guarded by mutex
    const char* path = std::getenv("VJM_SIMULATION");
    if (path == nullptr || *path == '\0')
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    // The lock is held during loading, so simultaneous first calls load the file once. After a
    // failure the world stays null and the next call tries again; after a success a different path
    // in the variable has no effect.
    if (!world)
        world = LoadSimScenarioFile(path, TickClock::System(), error);
    return world;
}

}  // namespace vjm
