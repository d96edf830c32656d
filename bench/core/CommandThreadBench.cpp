// Command thread costs: wake-up latency from Post to ExecuteCommand on an idle
// thread, queue throughput, and the SendRequest round trip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/CommandQueue.h"
#include "core/MainThread.h"

namespace vjm {
namespace {

using Clock = std::chrono::steady_clock;

// The stamp is taken when the command is constructed, before Post is entered, so the measured
// latency includes the cost of Post itself.
struct StampedCommand : CommandItem {
    StampedCommand() : CommandItem(1, kCommandPriority), posted(Clock::now()) {}
    Clock::time_point posted;
};

// Hands one latency at a time to the benchmark thread. lastLatency has no lock: it is written
// before executed is set and read after the wait on it, so a second command may be posted only
// once the first has been read.
class LatencyThread : public MainThread {
  public:
    // Runs here so that the thread is stopped while the overrides and members of this class still
    // exist.
    ~LatencyThread() override { StopForDestruction(); }
    Event executed{Event::Mode::kAutoReset};
    Clock::duration lastLatency{};

  protected:
    HRESULT ExecuteCommand(CommandItem* command) override {
        // The cast is unchecked, so only StampedCommand objects may be posted to this thread.
        lastLatency = Clock::now() - static_cast<StampedCommand*>(command)->posted;
        executed.Set();
        return S_OK;
    }
    HRESULT ExecuteRequest(Request* request) override {
        request->result = S_OK;
        return S_OK;
    }
};

// Sorts its own copy, so the caller's order is kept. Needs at least one value. With 500 values,
// 0.99 gives index 495; the min keeps a fraction of 1.0 on the last element.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[index];
}

// Each post goes to a thread that has been idle for a while (sleeping in its idle
// wait), so the figure is the wake-up latency, not back-to-back throughput.
void BM_PostToExecuteOnIdleThread(benchmark::State& state) {
    LatencyThread thread;
    thread.Start();
    std::vector<double> latencies;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        thread.Post(new StampedCommand());
        thread.executed.Wait(kInfinite);
        const double seconds = std::chrono::duration<double>(thread.lastLatency).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
}
BENCHMARK(BM_PostToExecuteOnIdleThread)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

void BM_QueuePushPop(benchmark::State& state) {
    CommandQueue queue;
    const int batch = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CommandItem>> items;
    for (int i = 0; i < batch; ++i) {
        // Every tenth item, starting with the first, gets the pause priority: 10 of 100, and the
        // single item of a batch of 1.
        items.push_back(
            std::make_unique<CommandItem>(1, i % 10 == 0 ? kPausePriority : kCommandPriority));
        // The vector owns the items and each round pushes them again, so they must survive being
        // used.
        items.back()->deleteAfterUse = false;
    }
    for (auto _ : state) {
        for (auto& item : items) queue.Push(item.get());
        while (CommandItem* item = queue.Pop()) benchmark::DoNotOptimize(item);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QueuePushPop)->Arg(1)->Arg(100)->Arg(1000);

void BM_SendRequestRoundTrip(benchmark::State& state) {
    LatencyThread thread;
    thread.Start();
    for (auto _ : state) {
        GetRequest request(7);
        if (thread.SendRequest(&request, 3000, false) != S_OK)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_SendRequestRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vjm

BENCHMARK_MAIN();
