/*
 * Fetches a password from the first source that applies: environment variable, then file, then
 * terminal. ReadSecret keeps three outcomes apart: a string, possibly empty, when a source
 * answered, std::nullopt when there was none to use, and an exception when a named source failed.
 * The caller owns the returned string and is expected to pass it to WipeSecret when done.
 */
#include "Secret.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vjm::tool {

namespace {

// An empty file yields an empty password, not an error. For a file with Windows line ends, getline
// leaves "abc\r", and the carriage return is removed so that it does not become part of the
// password.
std::string ReadFirstLine(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw ToolError("cannot read the password file " + path + ": " + std::strerror(errno));
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Reads one line from the terminal with echo off; the prompt goes to the terminal
// too, so that it never mixes with the command's output.
std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    // Opens the terminal itself, so the prompt appears there even when standard output is
    // redirected. O_NOCTTY keeps the call from giving the process a controlling terminal.
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    bool haveTermios = ::tcgetattr(tty, &saved) == 0;
    if (haveTermios) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With echo off, ECHONL still shows the newline of the Enter key, so that later output
        // starts on a fresh line. TCSAFLUSH then drops anything typed before the prompt.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    std::string text(prompt);
    (void)!::write(tty, text.data(), text.size());
    // End of input or a read error ends the password just as Enter does; what was typed so far,
    // perhaps nothing, is returned.
    std::string secret;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') secret.push_back(c);
    if (haveTermios)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    return secret;
}

}  // namespace

std::optional<std::string> ReadSecret(const ParsedArgs& args, const SecretSource& source,
                                      bool askOnTerminal) {
    // A given variable decides the matter: one that is set but empty returns an empty password,
    // and neither the file nor the terminal is tried.
    if (auto variable = args.Value(source.envOption)) {
        if (variable->empty())
            throw UsageError("--" + std::string(source.envOption) + " needs a variable name");
        const char* value = std::getenv(variable->c_str());
        if (value == nullptr) {
            throw ToolError("the environment variable " + *variable + " (--" +
                            std::string(source.envOption) + ") is not set");
        }
        return std::string(value);
    }
    // Guards the lookup for callers without a file option, so that Value is not asked for an
    // option with an empty name.
    if (!source.fileOption.empty()) {
        if (auto path = args.Value(source.fileOption))
            return ReadFirstLine(*path);
    }
    if (askOnTerminal && ::isatty(STDIN_FILENO) == 1)
        return AskOnTerminal(source.prompt);
    return std::nullopt;
}

void WipeSecret(std::string& secret) {
    // Writing through a volatile pointer obliges the compiler to keep the stores, which it could
    // otherwise drop because the string is cleared right after.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

void RefusePasswordOnCommandLine(const ParsedArgs& args) {
    // The advice is built from the option's name: "password" suggests --password-env VAR or
    // --password-file FILE, "proxy-password" just --proxy-password-env VAR.
    for (std::string_view option : {"password", "proxy-password"}) {
        if (args.Has(option)) {
            throw UsageError("--" + std::string(option) +
                             " is not accepted: a password on the command line shows in the "
                             "process list; use --" +
                             std::string(option) + "-env VAR" +
                             (option == "password" ? " or --password-file FILE" : ""));
        }
    }
}

}  // namespace vjm::tool
