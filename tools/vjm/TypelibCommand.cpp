// vjm typelib: the type library, printed from the same tables that drive late
// binding, so the listing is exactly what GetIDsOfNames and Invoke accept.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "Command.h"
#include "Console.h"
#include "vjm/TypeLibrary.h"

namespace vjm::tool {
namespace {

using namespace vjm::typelib;

constexpr OptionDef kOptions[] = {{"json", false}};

// These words appear in both the JSON and the text listing, so changing one changes both outputs.
std::string_view KindName(MemberKind kind) {
    switch (kind) {
        case MemberKind::kMethod:
            return "method";
        case MemberKind::kPropertyGet:
            return "propget";
        case MemberKind::kPropertyPut:
            return "propput";
    }
    // Reached only by a value outside the cases above. Without a default label, a compiler's
    // switch warnings can point out an enumerator that has no case.
    return "?";
}

std::string_view KindName(ParamKind kind) {
    switch (kind) {
        case ParamKind::kIn:
            return "in";
        case ParamKind::kOut:
            return "out";
        case ParamKind::kOutRetval:
            return "out retval";
    }
    return "?";
}

// Every kind other than kDual reads as "events", so a further enumerator would need its own branch
// here.
std::string_view KindName(InterfaceKind kind) {
    return kind == InterfaceKind::kDual ? "dual" : "events";
}

std::string Braced(const Uuid& id) {
    return ToString(id, UuidBraces::kWith);
}

// Shows the 32-bit two's complement pattern: -1 gives 0xFFFFFFFF and -2147467259 gives 0x80004005.
// The cast supplies the unsigned type that PRIX32 expects, and the ten characters with their
// terminator fit in the buffer.
std::string Hex(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(value));
    return text;
}

// Builds the tree from the inside out, parameters before members before interfaces, since each
// finished array is copied into its parent. ordered_json keeps the keys in the order written here,
// where plain json would sort them.
nlohmann::ordered_json LibraryJson(const Library& library) {
    // Made an array explicitly, here and for the other lists, so that an empty one prints as []
    // and not as null.
    nlohmann::ordered_json classes = nlohmann::ordered_json::array();
    for (const Class& c : library.classes) {
        // A braced list made up only of pairs that start with a string becomes a JSON object. A
        // class without a default interface gets an empty string, one without events gets null;
        // both branches of the latter are wrapped in ordered_json to give the conditional one
        // type.
        classes.push_back(
            {{"implementationName", c.implementationName},
             {"name", c.name},
             {"clsid", Braced(c.clsid)},
             {"displayName", c.displayName},
             {"progId", c.progId},
             {"versionIndependentProgId", c.versionIndependentProgId},
             {"defaultInterface", c.defaultInterface ? c.defaultInterface->name : ""},
             {"eventInterface", c.eventInterface ? nlohmann::ordered_json(c.eventInterface->name)
                                                 : nlohmann::ordered_json(nullptr)}});
    }
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
    for (const Interface& itf : library.interfaces) {
        nlohmann::ordered_json members = nlohmann::ordered_json::array();
        for (const Member& m : itf.members) {
            nlohmann::ordered_json params = nlohmann::ordered_json::array();
            for (const Param& p : m.params) {
                params.push_back(
                    {{"name", p.name}, {"type", TypeName(p)}, {"kind", KindName(p.kind)}});
            }
            members.push_back({{"name", m.name},
                               {"dispId", m.dispId},
                               {"kind", KindName(m.kind)},
                               {"params", params}});
        }
        interfaces.push_back({{"name", itf.name},
                              {"iid", Braced(itf.iid)},
                              {"kind", KindName(itf.kind)},
                              {"members", members}});
    }
    nlohmann::ordered_json enumerations = nlohmann::ordered_json::array();
    for (const Enumeration& e : library.enumerations) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const EnumValue& v : e.values)
            values.push_back({{"name", v.name}, {"value", v.value}});
        enumerations.push_back({{"name", e.name}, {"values", values}});
    }
    // The version is joined as text because a number would lose digits: major 1 and minor 10 must
    // stay "1.10", not 1.1.
    return {{"name", library.name},
            {"libraryId", Braced(library.libraryId)},
            {"version",
             std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion)},
            {"locale", library.locale},
            {"helpString", library.helpString},
            {"classes", classes},
            {"interfaces", interfaces},
            {"enumerations", enumerations}};
}

// Walks the same tables as LibraryJson() but writes line by line. A field added to one listing has
// to be added to the other by hand.
void PrintText(const Library& library) {
    Console& out = Console::Instance();
    out.Line(std::string(library.name) + " " + std::to_string(library.majorVersion) + "." +
             std::to_string(library.minorVersion) + "  " + Braced(library.libraryId) + "  locale " +
             std::to_string(library.locale) + "  \"" + std::string(library.helpString) + "\"");
    out.Line("");
    out.Line("classes:");
    for (const Class& c : library.classes) {
        out.Line("  " + std::string(c.name) + " (" + std::string(c.implementationName) + ") " +
                 Braced(c.clsid) + " \"" + std::string(c.displayName) + "\"");
        out.Line("    ProgID " + std::string(c.progId) + ", version-independent " +
                 std::string(c.versionIndependentProgId));
        // Either interface pointer may be null, so each is tested before its name is read; the
        // text then shows "-" or "none" where the JSON has an empty string or null.
        out.Line("    default " + std::string(c.defaultInterface ? c.defaultInterface->name : "-") +
                 ", events " + std::string(c.eventInterface ? c.eventInterface->name : "none"));
    }
    for (const Interface& itf : library.interfaces) {
        out.Line("");
        out.Line("interface " + std::string(itf.name) + " " + Braced(itf.iid) + " (" +
                 std::string(KindName(itf.kind)) + ")");
        for (const Member& m : itf.members) {
            std::string line = "  " + std::to_string(m.dispId);
            // Pads the indented id to six columns so that the kinds line up: id 12 gives four
            // characters and gets two spaces. The max is needed because resize would cut a longer
            // id short.
            line.resize(std::max<std::size_t>(line.size(), 6), ' ');
            line += std::string(KindName(m.kind)) + " " + std::string(m.name) + "(";
            for (std::size_t i = 0; i < m.params.size(); ++i) {
                const Param& p = m.params[i];
                // The separator goes before each parameter but the first, so a member without
                // parameters prints as "name()".
                line += (i ? ", " : "") + std::string(KindName(p.kind)) + " " +
                        std::string(TypeName(p)) + " " + std::string(p.name);
            }
            out.Line(line + ")");
        }
    }
    for (const Enumeration& e : library.enumerations) {
        out.Line("");
        out.Line("enum " + std::string(e.name));
        for (const EnumValue& v : e.values) {
            // Negative values also get their bit pattern: -1 prints as "-1 (0xFFFFFFFF)", while 3
            // prints as plain "3".
            out.Line("  " + std::string(v.name) + " = " + std::to_string(v.value) +
                     (v.value < 0 ? " (" + Hex(v.value) + ")" : ""));
        }
    }
}

// The return value becomes the exit status of the process, passed on by Run() in main.cpp.
int Run(const ParsedArgs& args) {
    const Library& library = GetLibrary();
    if (args.Has("json")) {
        Console::Instance().Json(LibraryJson(library));
    } else {
        PrintText(library);
    }
    return 0;
}

}  // namespace

const Command& TypelibCommand() {
    // A function-local static is built on the first call, so main.cpp can call this while filling
    // its own global table, whatever order the source files are initialised in. The reference
    // stays valid because the object lives until the program exits.
    static const Command command{
        "typelib",  "print the type library: classes, interfaces, events, enumerations",
        "[--json]", kOptions,
        0,          Run,
    };
    return command;
}

}  // namespace vjm::tool
