/*
 * Turns the parsed command line into a checked DriveOptions, throwing at the first bad value or
 * combination. Parse works from the cheap checks to the costly ones: refused options, the URL,
 * options that depend on each other, numbers, axis settings and finally the passwords. Optional
 * fields stay empty when their option is absent, which tells the user of the object to keep the
 * joystick's own value. The URL and duration checks stand apart from Parse as free functions, so
 * other commands can call them.
 */
#include "DriveOptions.h"

#include <cstdio>

#include "Secret.h"

namespace vjm::tool {

namespace {

// The two refused passwords are declared so that RefusePasswordOnCommandLine can find them with
// Has and answer with its advice. The entries with a second `true`, axis and map, are the ones
// read with Values, which yields every occurrence.
constexpr OptionDef kOptions[] = {
    {"url"},
    {"joystick"},
    {"user"},
    {"password-env"},
    {"password-file"},
    {"password"},  // refused with advice
    {"proxy"},
    {"proxy-user"},
    {"proxy-password-env"},
    {"proxy-password"},  // refused with advice
    {"network-timeout"},
    {"poll-interval"},
    {"axis", true, true},
    {"map", true, true},
    {"duration"},
    {"json", false},
};

// One day, 86,400,000 ms. That fits in 32 bits, which the cast of the network time-out in Parse
// relies on; raising the limit past 2,147,483,647 would break it.
constexpr std::int64_t kMaxTimeMs = 24LL * 3600 * 1000;

}  // namespace

DriveOptions::~DriveOptions() {
    WipeSecret(password);
    WipeSecret(proxyPassword);
}

// The span points into the static table, so it stays valid for the whole run.
std::span<const OptionDef> DriveOptions::Options() {
    return kOptions;
}

void CheckCameraUrl(const std::string& url) {
    auto scheme = url.find("://");
    std::string name = scheme == std::string::npos ? "" : url.substr(0, scheme);
    if (name != "http" && name != "https") {
        throw UsageError("--url: \"" + url + "\" is not an http:// or https:// URL");
    }
    std::string rest = url.substr(scheme + 3);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string::npos) {
        // Looks for the colon just in front of the last '@', so that the colon of a port is not
        // taken for a password: "admin@cam:80" passes, "admin:pw@cam" does not.
        if (authority.substr(0, at).find(':') != std::string::npos) {
            throw UsageError(
                "--url carries a password, which would show in the process list; give the user "
                "with --user and the password with --password-env or --password-file");
        }
        authority = authority.substr(at + 1);
    }
    if (authority.empty())
        throw UsageError("--url: \"" + url + "\" has no host");
}

std::optional<std::int64_t> ParseDuration(const ParsedArgs& args) {
    return args.Integer("duration", 0, kMaxTimeMs);
}

void DriveOptions::Parse(const ParsedArgs& args, DriveOptions& options) {
    // Comes first, so that a password on the command line gets its advice even when --url is
    // missing too.
    RefusePasswordOnCommandLine(args);
    auto url = args.Value("url");
    if (!url)
        throw UsageError("--url is required");
    CheckCameraUrl(*url);
    options.url = *url;
    options.joystick = args.Value("joystick");
    // A missing --user and an empty one become the same empty string, and the checks below treat
    // both as no user.
    options.user = args.Value("user").value_or("");
    if (args.Has("password-env") && args.Has("password-file")) {
        throw UsageError("--password-env and --password-file exclude each other");
    }
    if ((args.Has("password-env") || args.Has("password-file")) && options.user.empty()) {
        throw UsageError("a password needs --user");
    }
    if (auto proxy = args.Value("proxy")) {
        // Called for its check alone; the result is dropped and the proxy is kept as HOST:PORT
        // text.
        ParseHostPort(*proxy, "--proxy");
        options.proxy = *proxy;
    } else if (args.Has("proxy-user") || args.Has("proxy-password-env")) {
        throw UsageError("--proxy-user and --proxy-password-env need --proxy");
    }
    options.proxyUser = args.Value("proxy-user").value_or("");
    if (args.Has("proxy-password-env") && options.proxyUser.empty()) {
        throw UsageError("--proxy-password-env needs --proxy-user");
    }
    if (auto ms = args.Integer("network-timeout", 1, kMaxTimeMs)) {
        options.networkTimeoutMs = static_cast<std::int32_t>(*ms);
    }
    // At least 1 ms and at most one minute.
    if (auto ms = args.Integer("poll-interval", 1, 60000)) {
        options.pollIntervalMs = static_cast<std::int32_t>(*ms);
    }
    for (const std::string& text : args.Values("axis"))
        options.axes.push_back(ParseAxisOption(text));
    for (const std::string& text : args.Values("map")) options.maps.push_back(ParseMapOption(text));
    options.durationMs = ParseDuration(args);
    options.json = args.Has("json");

    // Secrets last, so that a usage error never waits for a typed password.
    if (!options.user.empty()) {
        auto secret = ReadSecret(
            args, {"password-env", "password-file", "Password for " + options.user + ": "}, true);
        // Without a terminal to ask on, an empty password would only fail at the camera.
        if (!secret)
            throw UsageError(
                "--user needs a password: give --password-env VAR or "
                "--password-file FILE, or run on a terminal to be asked");
        options.password = std::move(*secret);
    }
    if (!options.proxyUser.empty()) {
        // The empty second field says that there is no file option for the proxy password, leaving
        // the variable and the terminal as sources.
        auto secret = ReadSecret(args, {"proxy-password-env", "", "Proxy password: "}, true);
        if (!secret)
            throw UsageError(
                "--proxy-user needs a password: give --proxy-password-env VAR, "
                "or run on a terminal to be asked");
        options.proxyPassword = std::move(*secret);
    }
}

}  // namespace vjm::tool
