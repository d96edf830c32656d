// Minimal log: debug output to standard error when VJM_DEBUG_OUTPUT=stderr.
// Replaced by the full log with registry settings and rotating files.
#include "diagnostics/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace vjm {

struct Log::State {
    std::recursive_mutex lock;
    std::string name;
    int kind = 0;
    std::string function;
    int savedErrno = 0;
    std::int32_t debuggerThreshold = 2;
};

Log& Log::Instance() {
    static Log log;
    return log;
}

Log::Log() : myState(new State) {}
Log::~Log() { delete myState; }

int Log::Configure(const char* name, const char*) {
    SetName(name, 0);
    return 1;
}

void Log::SetName(const char* name, std::int32_t debuggerThreshold) {
    std::lock_guard<std::recursive_mutex> hold(myState->lock);
    myState->name = name ? name : "";
    myState->debuggerThreshold = debuggerThreshold;
}

void Log::SetFileOutput(const char*, std::int32_t, std::int32_t, std::int32_t) {}

bool Log::Begin(std::int32_t level, std::int32_t kind, const char* function) {
    if (level > myState->debuggerThreshold) return false;
    myState->lock.lock();
    myState->savedErrno = errno;
    myState->kind = kind;
    myState->function = function ? function : "";
    return true;
}

void Log::Print(const char* format, ...) {
    static const char* const kMarkers[] = {":::", ":.:", ":E:", ":_:", ":D:"};
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const char* sink = std::getenv("VJM_DEBUG_OUTPUT");
    if (sink && std::strcmp(sink, "stderr") == 0) {
        const char* marker = myState->kind >= 0 && myState->kind <= 4 ? kMarkers[myState->kind] : "";
        std::fprintf(stderr, "%s%s%s%s%s\n", myState->name.c_str(), marker, myState->function.c_str(),
                     myState->function.empty() ? "" : " - ", text);
    }
    errno = myState->savedErrno;
    myState->lock.unlock();
}

}  // namespace vjm
