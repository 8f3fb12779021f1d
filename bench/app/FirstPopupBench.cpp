// The resident memory of the program's first pop-up under X11: a process of
// its own on a private Xvfb display, started as the program starts, shows
// the error pop-up beside its tray icon (BM_FirstPopup/0), beside the same
// process with its tray icon only, a bare tray program's share (_Baseline).
// BM_FirstPopup/1 shows the pop-up as Qt would by default, which maps an
// OpenGL driver for it. "resident_MiB" is the child's VmRSS once the pop-up
// is drawn, "peak_MiB" its VmHWM; the time is the child's whole run.
//
// The child is this program again (see main in CallLaunchBench.cpp).
#include "support/FirstPopupProbe.h"
#include "support/PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

void firstPopup(benchmark::State& state, const char* mode)
{
    const PrivateXServer server;
    if (!server.started()) {
        state.SkipWithError(qPrintable(server.error()));
        return;
    }
    first_popup::Run last;
    for (auto _ : state) {
        last = first_popup::run(QCoreApplication::applicationFilePath(), server.display(), mode);
        if (last.exitCode != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("the child failed: ") + last.output.left(500)));
            break;
        }
    }
    state.counters["resident_MiB"] = last.residentMiB;
    state.counters["peak_MiB"] = last.peakMiB;
}

void BM_FirstPopup(benchmark::State& state)
{
    firstPopup(state, state.range(0) == 0 ? "popup" : "popup-default-gl");
}
BENCHMARK(BM_FirstPopup)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPopup_Baseline(benchmark::State& state)
{
    firstPopup(state, "tray");
}
BENCHMARK(BM_FirstPopup_Baseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
