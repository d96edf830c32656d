// Cost of a log entry that no sink wants, and of one written to the log file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "diagnostics/Log.h"
#include "diagnostics/LogTesting.h"

namespace vjm {
namespace {

// The log is one instance shared by the whole process, so it is reset on entry and again on exit
// to keep settings from leaking between benchmarks. Only a name is set here, no file output.
void BM_BeginNoSinkWants(benchmark::State& state) {
    LogTesting::Reset();
    Log::Instance().SetName("Joystick", 0);
    Log& log = Log::Instance();
    for (auto _ : state) {
        bool wanted = log.Begin(Log::kLevel, Log::kKindTrace, "Bench");
        benchmark::DoNotOptimize(wanted);
        if (wanted)
            log.Print("never");
    }
    LogTesting::Reset();
}
BENCHMARK(BM_BeginNoSinkWants);

void BM_UnwantedEntryThroughMacro(benchmark::State& state) {
    LogTesting::Reset();
    Log::Instance().SetName("Joystick", 0);
    int i = 0;
    for (auto _ : state) VJM_LOG_TRACE("Bench", "entry %d", ++i);
    benchmark::DoNotOptimize(i);
    LogTesting::Reset();
}
BENCHMARK(BM_UnwantedEntryThroughMacro);

void BM_FileEntry(benchmark::State& state) {
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and the string holds the real folder name afterwards. The log path must therefore be built
    // after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "vjm-logbench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = pattern + "/log.log";
    LogTesting::Reset();
    Log::Instance().SetName("Joystick", 0);
    // A limit high enough that the benchmark never rotates.
    Log::Instance().SetFileOutput(path.c_str(), 2, 1000000, 1);
    int i = 0;
    for (auto _ : state) {
        ++i;
        VJM_LOG_TRACE("Joystick::Command", "move x=%d y=%d z=%d", i, -i, 0);
    }
    state.SetItemsProcessed(state.iterations());
    // Resets the log before its folder is deleted, so that its file output is no longer set to a
    // path being removed.
    LogTesting::Reset();
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_FileEntry);

}  // namespace
}  // namespace vjm

BENCHMARK_MAIN();
