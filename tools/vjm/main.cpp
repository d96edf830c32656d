// vjm: list, monitor and drive the devices of VellJoystickModule, simulate a
// camera, run the demo, and show the type library and speed curves.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "devicelibs/sim/SimScenario.h"
#include "platform/TickClock.h"

namespace vjm::tool {
namespace {

// The order here is the order of the usage listing. A new command is found and listed only once it
// has an entry.
const Command* const kCommands[] = {
    &ListCommand(), &MonitorCommand(), &DriveCommand(), &CameraSimCommand(),
    &DemoCommand(), &TypelibCommand(), &CurveCommand(), &KeypadCommand(),
};

// Run() puts these in front of each command's own options, so they are accepted after the
// command's name, not before it.
constexpr OptionDef kCommonOptions[] = {
    {"simulate", true, false},
    {"help", false, false},
};

void PrintOverallUsage(std::FILE* to) {
    std::fprintf(to, "usage: vjm <command> [options] [--simulate FILE]\n\ncommands:\n");
    for (const Command* command : kCommands) {
        // The name is copied into a std::string because the padded %s needs a terminated string;
        // the summary is printed by length instead and needs no terminator.
        std::fprintf(to, "  %-11s %.*s\n", std::string(command->name).c_str(),
                     static_cast<int>(command->summary.size()), command->summary.data());
    }
    std::fprintf(to,
                 "\n--simulate FILE runs on the simulated devices of a scenario file "
                 "(the same as VJM_SIMULATION=FILE).\n"
                 "Run \"vjm <command> --help\" for the options of a command.\n");
}

void PrintCommandUsage(std::FILE* to, const Command& command) {
    std::fprintf(to, "usage: vjm %.*s %.*s [--simulate FILE]\n",
                 static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(command.usage.size()), command.usage.data());
}

const Command* FindCommand(std::string_view name) {
    for (const Command* command : kCommands) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}

// Returns 2 for a usage error, the code carried by a ToolError, or else whatever the command
// returns.
int Run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::fprintf(stderr, "vjm: no command given\n");
        PrintOverallUsage(stderr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintOverallUsage(stdout);
        return 0;
    }
    const Command* command = FindCommand(words[0]);
    if (command == nullptr) {
        std::fprintf(stderr, "vjm: unknown command \"%s\"\n", words[0].c_str());
        PrintOverallUsage(stderr);
        return 2;
    }
    std::vector<OptionDef> table(std::begin(kCommonOptions), std::end(kCommonOptions));
    table.insert(table.end(), command->options.begin(), command->options.end());
    try {
        // Skips the command's name. The span only views words, which therefore has to stay
        // unchanged while the arguments are parsed.
        std::span<const std::string> rest(words.data() + 1, words.size() - 1);
        ParsedArgs args = ParsedArgs::Parse(rest, table, command->maxPositionals);
        // Answered before the scenario is touched, so help works even with an unreadable file.
        // Parsing comes first, though, so a bad option is still reported as an error.
        if (args.Has("help")) {
            PrintCommandUsage(stdout, *command);
            return 0;
        }
        // The input system reads the variable when the first handler is created.
        if (auto file = args.Value("simulate")) {
            // Refused here because the check below skips an empty variable and would let the
            // command run without the simulation that was asked for.
            if (file->empty())
                throw UsageError("--simulate needs a file name");
            ::setenv("VJM_SIMULATION", file->c_str(), 1);
        }
        // A refused scenario would otherwise look like a machine without devices.
        if (const char* scenario = std::getenv("VJM_SIMULATION"); scenario && *scenario) {
            // Also covers a variable already set in the environment. The load result is only
            // tested here, and a failure ends the run before the command starts.
            std::string error;
            if (!LoadSimScenarioFile(scenario, TickClock::System(), error))
                throw ToolError("simulation scenario refused: " + error);
        }
        return command->run(args);
    } catch (const UsageError& error) {
        // Comes before the message because a command may throw while its live status line is
        // showing.
        Console::Instance().EndStatus();
        std::fprintf(stderr, "vjm %s: %s\n", std::string(command->name).c_str(), error.what());
        PrintCommandUsage(stderr, *command);
        return 2;
    } catch (const ToolError& error) {
        Console::Instance().EndStatus();
        std::fprintf(stderr, "vjm %s: %s\n", std::string(command->name).c_str(), error.what());
        return error.ExitCode();
    }
}

}  // namespace

// Throws rather than exits, so a call from within a command ends in the ToolError handler of
// Run(). The attribute lets a caller with a return type end on this call without a return
// statement.
[[noreturn]] void NotAvailable(std::string_view what) {
    throw ToolError(std::string(what) + " is not available in this build");
}

}  // namespace vjm::tool

int main(int argc, char** argv) {
    return vjm::tool::Run(argc, argv);
}
