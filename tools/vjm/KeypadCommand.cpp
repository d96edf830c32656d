// vjm keypad: lamps, brightness and display of a keypad.
//
// Keypads are not part of this release: the options are checked in full (so that
// scripts written now keep working) and the command then reports that the keypad
// asked for is not there.
#include <string>

#include "Command.h"

namespace vjm::tool {
namespace {

constexpr OptionDef kOptions[] = {
    {"keypad"}, {"lamp", true, true}, {"all-lamps"},    {"brightness"}, {"text"}, {"row"},
    {"align"},  {"contrast"},         {"clear", false},
};

// Keys with a lamp: KEYPAD_BUTTON_A to KEYPAD_BUTTON_E.
void CheckLampOption(const std::string& text) {
    auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--lamp: \"" + text + "\" is not KEY=on|off");
    std::string key = text.substr(0, equals);
    bool known = key.size() == 1 && key[0] >= 'A' && key[0] <= 'E';
    if (!known) {
        try {
            ParseInteger(key, "--lamp key", 12, 16);
            known = true;
        } catch (const UsageError&) {
        }
    }
    if (!known)
        throw UsageError("--lamp: key \"" + key + "\" has no lamp (A to E, or 12 to 16)");
    ParseOnOff(text.substr(equals + 1), "--lamp " + key);
}

int Run(const ParsedArgs& args) {
    for (const std::string& lamp : args.Values("lamp")) CheckLampOption(lamp);
    if (auto state = args.Value("all-lamps"))
        ParseOnOff(*state, "--all-lamps");
    args.Integer("brightness", 0, 15);
    args.Integer("contrast", 0, 15);
    const bool hasRow = args.Has("row");
    if (args.Has("text") && hasRow)
        throw UsageError("--text and --row exclude each other");
    if (hasRow) {
        args.Integer("row", 0, 1);
        if (args.Positionals().empty())
            throw UsageError("--row needs the TEXT to write");
    } else if (!args.Positionals().empty()) {
        throw UsageError("unexpected argument \"" + args.Positionals().front() + "\"");
    }
    if (auto align = args.Value("align")) {
        if (!hasRow)
            throw UsageError("--align needs --row");
        if (*align != "left" && *align != "center" && *align != "right") {
            throw UsageError("--align: \"" + *align + "\" is not left, center or right");
        }
    }
    auto wanted = args.Value("keypad");
    throw ToolError(wanted ? "no keypad \"" + *wanted +
                                 "\" found (keypads are not built in this release)"
                           : "no keypad found (keypads are not built in this release)");
}

}  // namespace

const Command& KeypadCommand() {
    static const Command command{
        "keypad",
        "switch key lamps and write the display of a keypad",
        "[--keypad INDEX|NAME] [--lamp KEY=on|off]... [--all-lamps on|off] [--brightness N] "
        "[--text TEXT | --row N [--align left|center|right] TEXT] [--contrast N] [--clear]",
        kOptions,
        1,
        Run,
    };
    return command;
}

}  // namespace vjm::tool
