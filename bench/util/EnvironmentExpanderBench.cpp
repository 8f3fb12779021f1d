#include "platform/EnvironmentExpander.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

const std::string kPath = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log";

std::optional<std::string> fixedLookup(const std::string& name)
{
    if (name == "APPDATA")
        return std::string("/home/agent/.local/share");
    return std::nullopt;
}

void BM_ExpandPath(benchmark::State& state)
{
    const platform::EnvironmentExpander expander(&fixedLookup);
    for (auto _ : state)
        benchmark::DoNotOptimize(expander.expand(kPath));
}
BENCHMARK(BM_ExpandPath);

// The same result built by hand: the cost of the copy alone.
void BM_ExpandPath_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        std::string result = *fixedLookup("APPDATA");
        result.append(kPath, 9, std::string::npos);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExpandPath_Baseline);

} // namespace
