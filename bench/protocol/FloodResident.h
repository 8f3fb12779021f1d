#pragma once

#include "../ResidentMemory.h"
#include "LoopbackTlsServer.h"
#include "PlainTlsClient.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace bench {

// The resident memory around one flood, as the flood benchmarks report it.
struct FloodResident
{
    double before = 0;
    double peak = 0;
    double after = 0;

    // The peak since the flood began and the memory now, outside the timing.
    void sample(benchmark::State& state)
    {
        state.PauseTiming();
        peak = peakResidentMiB();
        after = residentMiB();
        state.ResumeTiming();
    }

    void report(benchmark::State& state) const
    {
        state.counters["resident_before_MiB"] = before;
        state.counters["resident_peak_MiB"] = peak;
        state.counters["resident_after_MiB"] = after;
        state.counters["kept_after_MiB"] = after - before;
    }
};

// The baseline of a flood: the same frames over TLS on loopback into a plain
// client that only reads them.
inline void plainFloodBaseline(benchmark::State& state, const std::string& frame, int frames)
{
    LoopbackTlsServer server;
    PlainTlsClient client;
    if (!client.connect(server.port())) {
        state.SkipWithError(client.error());
        return;
    }
    FloodResident resident;
    for (auto _ : state) {
        state.PauseTiming();
        resident.before = residentMiB();
        server.send(frame, frames);
        const size_t size = frame.size() * static_cast<size_t>(frames);
        resetPeakResident();
        state.ResumeTiming();
        if (!client.read(size) || !server.waitUntilSent()) {
            state.SkipWithError("read failed");
            break;
        }
        resident.sample(state);
    }
    resident.report(state);
}

} // namespace bench
