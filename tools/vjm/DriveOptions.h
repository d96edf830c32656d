// The options of `vjm drive`, checked and gathered before anything touches a
// device or the network.
//
// The passwords are read here too (environment, file or terminal), never from
// the command line; the object wipes them when it is destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AxisOptions.h"
#include "CommandLine.h"

namespace vjm::tool {

struct DriveOptions {
    std::string url;
    std::optional<std::string> joystick;  // INDEX, NAME or GUID
    std::string user;
    std::string password;
    std::string proxy;  // HOST:PORT, empty for none
    std::string proxyUser;
    std::string proxyPassword;
    std::optional<std::int32_t> networkTimeoutMs;
    std::optional<std::int32_t> pollIntervalMs;
    std::vector<AxisOverride> axes;
    std::vector<AxisMapping> maps;
    std::optional<std::int64_t> durationMs;
    bool json = false;

    DriveOptions() = default;
    DriveOptions(const DriveOptions&) = delete;
    DriveOptions& operator=(const DriveOptions&) = delete;
    ~DriveOptions();

    static std::span<const OptionDef> Options();
    // Throws UsageError for bad options, ToolError for a password that cannot be read.
    static void Parse(const ParsedArgs& args, DriveOptions& options);
};

// A PTZ control URL must be http:// or https:// with a host, and must not carry
// a password in its user info (that would show in the process list).
void CheckCameraUrl(const std::string& url);

// --duration MS: how long a command runs (until Ctrl-C when not given).
std::optional<std::int64_t> ParseDuration(const ParsedArgs& args);

}  // namespace vjm::tool
