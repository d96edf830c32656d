// Standard output of the vjm tool: whole lines and one live status line.
//
// Events arrive on the library's threads, so every member takes the console's
// lock and may be called from any thread. Each line is flushed at once (tests and
// scripts read the output line by line). The status line exists only when
// standard output is a terminal and a command switched it on; it is redrawn under
// the newest line and never reaches a pipe or a file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vjm::tool {

class Console {
  public:
    static Console& Instance();

    // True if standard output is a terminal.
    bool IsTerminal() const { return myIsTerminal; }

    // Starts or stops the live status line (only on a terminal).
    void EnableStatus(bool enabled);
    // Replaces the text of the status line; ignored unless it is enabled.
    void Status(std::string_view text);
    // Ends the status line with a newline so that what follows starts clean.
    void EndStatus();

    // Prints one line (above the status line, if there is one).
    void Line(std::string_view text);
    // Prints one JSON object on one line, keys in the order they were added.
    void Json(const nlohmann::ordered_json& object);

  private:
    Console();
    void ClearStatusLocked();
    void DrawStatusLocked();

    const bool myIsTerminal;
    std::mutex myMutex;
    bool myStatusEnabled = false;  // guarded by myMutex
    std::string myStatus;          // guarded by myMutex
};

// Milliseconds since the tool started (the t_ms of every JSON line).
std::int64_t MsSinceStart();

}  // namespace vjm::tool
