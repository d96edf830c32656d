// The table entry of one vjm command: its name, usage, options and body.
//
// Every command file defines one Command through a function named after it;
// main.cpp lists them. A body returns the exit code, or throws UsageError (exit
// 2) or ToolError (its exit code, normally 1).
#pragma once

#include <span>
#include <string_view>

#include "CommandLine.h"

namespace vjm::tool {

struct Command {
    std::string_view name;
    std::string_view summary;            // one line for the overall usage
    std::string_view usage;              // the options, as printed after "usage: vjm <name>"
    std::span<const OptionDef> options;  // besides the common --simulate and --help
    std::size_t maxPositionals = 0;
    int (*run)(const ParsedArgs& args) = nullptr;
};

const Command& ListCommand();
const Command& MonitorCommand();
const Command& DriveCommand();
const Command& CameraSimCommand();
const Command& DemoCommand();
const Command& TypelibCommand();
const Command& CurveCommand();
const Command& KeypadCommand();

// What a command says when the piece it needs is not in this build (exit 1).
[[noreturn]] void NotAvailable(std::string_view what);

}  // namespace vjm::tool
