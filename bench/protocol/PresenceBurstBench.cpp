// 20,000 presence reports about other users and then a call, in one write
// (a large directory's presence at login): twice the dispatch queue's bound,
// so reading is held while the queue drains. Time per frame from the
// server's write to the call's handler, beside one report on an idle
// connection.
#include "Arrivals.h"
#include "LoopbackTlsServer.h"

#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

namespace {

constexpr int BurstReports = 20000;

std::string presenceReport(int user)
{
    return MakeFrame("<presence from=\"user" + std::to_string(user) +
                         "\" status=\"Available\" agentStatus=\"Ready\"><presenceNote>In the office</presenceNote>"
                         "</presence>",
                     9999);
}

const std::string CallFrame = MakeFrame("<DeliveredEvent><monitorCrossRefID>17</monitorCrossRefID><connection>"
                                        "<callID>4711</callID></connection></DeliveredEvent>",
                                        9999);

// burst: the reports and the call in one write, timed until the call is
// handled; else one report, timed until it is handled.
void presenceRun(benchmark::State& state, bool burst)
{
    LoopbackTlsServer server;
    // A burst takes longer than one frame: a lost frame still ends the run.
    Arrivals reports(std::chrono::minutes(2));
    Arrivals calls(std::chrono::minutes(2));
    CstaHandlerTable table;
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams&) { reports.arrived(); };
    table.slot<EventSlot::Delivered>() = [&](const CallParams&) { calls.arrived(); };
    Connector connector(server.address(), true, table, false);
    std::promise<int> connected;
    connector.StartWithReport([&](int code) { connected.set_value(code); });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    std::string bytes;
    for (int i = 0; i < (burst ? BurstReports : 1); ++i)
        bytes += presenceReport(i);
    if (burst)
        bytes += CallFrame;
    const long frames = burst ? BurstReports + 1 : 1;
    long reportsSent = 0;
    long callsSent = 0;
    for (auto _ : state) {
        server.send(bytes);
        reportsSent += burst ? BurstReports : 1;
        callsSent += burst ? 1 : 0;
        if (!reports.waitFor(reportsSent) || !calls.waitFor(callsSent)) {
            state.SkipWithError("a frame was lost");
            break;
        }
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    const StoreLimits highWater = connector.dispatchHighWater();
    state.counters["queue_peak_frames"] = static_cast<double>(highWater.entries);
    state.counters["queue_peak_MiB"] = static_cast<double>(highWater.bytes) / (1024.0 * 1024.0);
    connector.Stop();
}

void BM_PresenceBurst(benchmark::State& state)
{
    presenceRun(state, true);
}
BENCHMARK(BM_PresenceBurst)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PresenceBurst_Baseline(benchmark::State& state)
{
    presenceRun(state, false);
}
BENCHMARK(BM_PresenceBurst_Baseline)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
