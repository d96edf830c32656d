// Command-line parsing for the vjm tool.
//
// Each command declares the options it takes; Parse() checks the words against
// that table and throws UsageError with a one-line reason for anything it does
// not accept. Accessors convert values and throw UsageError on bad values, so a
// command's body only sees arguments that were checked. Single-threaded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vjm::tool {

// Bad arguments: the tool prints the reason and the usage and exits with 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failure at run time (an unknown device, a file that cannot be read): the
// tool prints the reason and exits with the code (1 unless told otherwise).
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& what, int exitCode = 1)
        : std::runtime_error(what), myExitCode(exitCode) {}
    int ExitCode() const { return myExitCode; }

  private:
    int myExitCode;
};

struct OptionDef {
    std::string_view name;  // without the leading "--"
    bool takesValue = true;
    bool repeatable = false;
};

class ParsedArgs {
  public:
    // Accepts "--name value", "--name=value" and flags; words that do not start
    // with "--" are positional, up to maxPositionals of them. "--" ends the options.
    static ParsedArgs Parse(std::span<const std::string> words, std::span<const OptionDef> table,
                            std::size_t maxPositionals = 0);

    bool Has(std::string_view name) const;
    // The value of a single-valued option, if given.
    std::optional<std::string> Value(std::string_view name) const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> Values(std::string_view name) const;
    const std::vector<std::string>& Positionals() const { return myPositionals; }

    std::optional<std::int64_t> Integer(std::string_view name, std::int64_t min,
                                        std::int64_t max) const;

  private:
    std::map<std::string, std::vector<std::string>, std::less<>> myValues;
    std::vector<std::string> myPositionals;
};

// Value parsers shared by the commands; `what` names the value in the error.
std::int64_t ParseInteger(std::string_view text, std::string_view what, std::int64_t min,
                          std::int64_t max);
double ParseNumber(std::string_view text, std::string_view what, double min, double max);
bool ParseBool(std::string_view text, std::string_view what);
bool ParseOnOff(std::string_view text, std::string_view what);

// "host:port" with a port from 1 to 65535; the host part may be empty only if allowed.
struct HostPort {
    std::string host;
    std::uint16_t port = 0;
};
HostPort ParseHostPort(std::string_view text, std::string_view what, bool portZeroAllowed = false);

}  // namespace vjm::tool
