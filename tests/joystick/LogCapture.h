// Collects the debug-log lines written while it exists.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/LogTesting.h"

namespace vjm::testing {

class LogCapture {
  public:
    LogCapture() {
        LogTesting::Reset();
        LogTesting::SetDebugOutputHook([lines = myLines](std::string_view line) {
            std::lock_guard<std::mutex> lock(lines->mutex);
            lines->text.emplace_back(line);
        });
    }
    ~LogCapture() {
        LogTesting::SetDebugOutputHook({});
        LogTesting::Reset();
    }
    // How many lines contain `text`.
    int Count(std::string_view text) {
        std::lock_guard<std::mutex> lock(myLines->mutex);
        int n = 0;
        for (const auto& line : myLines->text) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

  private:
    // On the heap: a mutex on the stack whose address a later lock reuses confuses
    // ThreadSanitizer's lock-order tracking.
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> text;
    };
    std::shared_ptr<Lines> myLines = std::make_shared<Lines>();
};

}  // namespace vjm::testing
