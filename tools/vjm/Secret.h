// Where the tool gets a password from without it showing in the process list.
//
// A password never comes from the command line: it is read from an environment
// variable, from the first line of a file, or asked for on the terminal with
// echo switched off. Single-threaded (called while a command starts).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CommandLine.h"

namespace vjm::tool {

struct SecretSource {
    std::string_view envOption;   // e.g. "password-env"; the option names a variable
    std::string_view fileOption;  // e.g. "password-file"; empty if the command has none
    std::string_view prompt;      // asked on the terminal when neither option is given
};

// The password from the options of `source`; when neither is given and standard
// input is a terminal and `askOnTerminal` is set, asks for it. std::nullopt if
// there is none. An unset variable or an unreadable file is a ToolError.
std::optional<std::string> ReadSecret(const ParsedArgs& args, const SecretSource& source,
                                      bool askOnTerminal);

// Overwrites the characters before the string is released.
void WipeSecret(std::string& secret);

// The options a password must never be given by; naming one is a UsageError
// that says what to use instead.
void RefusePasswordOnCommandLine(const ParsedArgs& args);

}  // namespace vjm::tool
