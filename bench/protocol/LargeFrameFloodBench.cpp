// A server that floods 12 MB events faster than they are handled: the
// Connector's resident memory at its peak and once the flood is over, beside
// a plain OpenSSL client that reads the same bytes and keeps none of them.
// The dispatch queue's bounds hold the peak; the heap given back after each
// large frame brings the memory down again. The server holds one frame.
#include "../ResidentMemory.h"
#include "FloodResident.h"
#include "LoopbackTlsServer.h"

#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>

namespace {

constexpr int FramesPerFlood = 24;
constexpr size_t FrameBody = 12 * 1000 * 1000;

std::string floodFrame()
{
    return MakeFrame(
        "<DeliveredEvent><callID>4711</callID><pad>" + std::string(FrameBody, 'x') + "</pad></DeliveredEvent>", 9999);
}

void BM_LargeFrameFlood(benchmark::State& state)
{
    LoopbackTlsServer server;
    std::mutex mutex;
    std::promise<void>* handled = nullptr;
    CstaHandlerTable table;
    // Handled after the flood, in arrival order: the flood is over once it is.
    table.slot<EventSlot::UploadAllLog>() = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (handled)
            handled->set_value();
        handled = nullptr;
    };
    Connector connector(server.address(), true, table, false);
    std::promise<int> connected;
    connector.StartWithReport([&](int code) { connected.set_value(code); });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    bench::FloodResident resident;
    for (auto _ : state) {
        state.PauseTiming();
        resident.before = bench::residentMiB();
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handled = &done;
        }
        server.send(floodFrame(), FramesPerFlood);
        bench::resetPeakResident();
        state.ResumeTiming();
        const bool sent = server.waitUntilSent();
        server.send(MakeFrame("<UploadAllLogEvent/>", 9999));
        if (!sent || done.get_future().wait_for(std::chrono::minutes(2)) != std::future_status::ready ||
            !server.waitUntilSent()) {
            state.SkipWithError("the flood was not handled");
            break;
        }
        resident.sample(state);
    }
    resident.report(state);
    connector.Stop();
}
BENCHMARK(BM_LargeFrameFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LargeFrameFlood_Baseline(benchmark::State& state)
{
    bench::plainFloodBaseline(state, floodFrame(), FramesPerFlood);
}
BENCHMARK(BM_LargeFrameFlood_Baseline)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
