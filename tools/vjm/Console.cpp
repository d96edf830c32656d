/*
 * Prints whole lines to standard output while keeping an optional status line below them. Line()
 * erases the status, writes its text, draws the status again and flushes, all under one lock; the
 * status text is stored so that it can be redrawn. Without a terminal the status can never be
 * enabled, and the drawing helpers then do nothing. The millisecond clock for timestamps also
 * lives here.
 */
#include "Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vjm::tool {

namespace {

const auto kStart = std::chrono::steady_clock::now();

// A status line wider than the terminal would wrap, and "\r" would then redraw
// only its last part.
std::size_t TerminalWidth() {
    // One column stays free: 80 columns give 79, the same as the fallback. The test for more than
    // 1 also rejects a terminal that reports a width of 0.
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col - 1;
    return 79;
}

}  // namespace

std::int64_t MsSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 kStart)
        .count();
}

Console& Console::Instance() {
    static Console console;
    return console;
}

Console::Console() : myIsTerminal(::isatty(STDOUT_FILENO) == 1) {}

void Console::EnableStatus(bool enabled) {
    std::lock_guard lock(myMutex);
    if (!myIsTerminal)
        return;
    // Has to run before the flag changes, because ClearStatusLocked() does nothing once the status
    // is disabled.
    if (!enabled)
        ClearStatusLocked();
    myStatusEnabled = enabled;
    myStatus.clear();
}

void Console::Status(std::string_view text) {
    std::lock_guard lock(myMutex);
    if (!myStatusEnabled)
        return;
    myStatus = text;
    DrawStatusLocked();
}

void Console::EndStatus() {
    std::lock_guard lock(myMutex);
    if (!myStatusEnabled)
        return;
    // Leaves the last status text on the screen, whereas EnableStatus(false) erases it.
    if (!myStatus.empty())
        std::fputs("\n", stdout);
    std::fflush(stdout);
    myStatusEnabled = false;
    myStatus.clear();
}

void Console::Line(std::string_view text) {
    std::lock_guard lock(myMutex);
    ClearStatusLocked();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    DrawStatusLocked();
    std::fflush(stdout);
}

void Console::Json(const nlohmann::ordered_json& object) {
    // Replacement keeps a device name with broken UTF-8 printable instead of throwing.
    Line(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The caller must already hold myMutex. It is not recursive, so locking it again here would be an
// error.
void Console::ClearStatusLocked() {
    if (myStatusEnabled && !myStatus.empty())
        std::fputs("\r\033[K", stdout);
}

void Console::DrawStatusLocked() {
    if (!myStatusEnabled || myStatus.empty())
        return;
    std::fputs("\r\033[K", stdout);
    std::fwrite(myStatus.data(), 1, std::min(myStatus.size(), TerminalWidth()), stdout);
    std::fflush(stdout);
}

}  // namespace vjm::tool
