/*
 * Times the expansion of one path holding a %NAME% variable, with logging off and on, against
 * building the same string by hand. Both sides take the value from fixedLookup, so the real
 * environment does not affect the result.
 */
#include "InstalledLog.h"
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
    const InstalledLog log(state.range(0) != 0);
    const platform::EnvironmentExpander expander(&fixedLookup);
    for (auto _ : state)
        benchmark::DoNotOptimize(expander.expand(kPath));
}
BENCHMARK(BM_ExpandPath)->ArgName("log")->Arg(0)->Arg(1);

// The same result built by hand: the cost of the copy alone.
void BM_ExpandPath_Baseline(benchmark::State& state)
{
    const InstalledLog log(state.range(0) != 0);
    for (auto _ : state) {
        std::string result = *fixedLookup("APPDATA");
        // "%APPDATA%" is 9 characters long, so the copy starts at the slash after it and gives
        // "/home/agent/.local/share/Quorvan/...".
        result.append(kPath, 9, std::string::npos);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExpandPath_Baseline)->ArgName("log")->Arg(0)->Arg(1);

} // namespace
