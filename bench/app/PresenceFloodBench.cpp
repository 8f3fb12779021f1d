// A flood of the user's own presence, n statuses each one new, then one
// ringing call, while the chat-client plug-in takes 2 ms a call (its answer
// over IPC): the time from the server writing the flood to the controller's
// call action on the GUI thread; beside the ringing call alone (_Baseline),
// with the same controller and plug-in. The flood goes out in batches of
// 2,000 frames, each ended by an error report that the benchmark waits for,
// so that no frame is dropped at the dispatch queue's bound. "plugin_calls"
// is the plug-in's calls per iteration.
//
// The benchmarks run on a thread of their own; the main thread runs the GUI
// event loop (see CallLaunchBench.cpp).
#include "ControllerBench.h"

#include "app/core/PluginManager.h"
#include "app/QtUiThread.h"
#include "fakeplugin/FakeLyncPluginControl.h"
#include "platform/DynamicLibrary.h"
#include "platform/Launcher.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/Frame.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScopedPointer>
#include <QSettings>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#ifdef FAKE_LYNC_PLUGIN_PATH

namespace {

constexpr int Batch = 2000;

using bench::connect;
using bench::CountingLauncher;
using bench::deliveredFrame;
using bench::onGuiThread;

template <typename Fn> Fn hook(const PluginManager& plugins, const char* name)
{
    const platform::DynamicLibrary* module = plugins.getPluginModule(1);
    void* address = module ? module->symbol(name) : nullptr;
    Fn function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The flood's batches; statuses of two floods differ, so each report is new.
std::vector<std::string> floodBatches(int n, char flood)
{
    std::vector<std::string> batches;
    for (int i = 0; i < n; i += Batch) {
        std::string batch;
        for (int j = i; j < n && j < i + Batch; ++j)
            batch +=
                MakeFrame("<presence from=\"0\" status=\"S" + std::string(1, flood) + std::to_string(j) + "\"/>", 9999);
        batch += MakeFrame("<CSTAErrorCode><operation>mark</operation></CSTAErrorCode>", 9999);
        batches.push_back(std::move(batch));
    }
    return batches;
}

void presenceFlood(benchmark::State& state, int n)
{
    bench::startActionOnRinging(false);
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->setValue("Plugins/lync/Id", "1");
        settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
    }
    PluginManager plugins;
    const auto setDelay = hook<FakeLyncSetPresenceDelayFn>(plugins, FAKE_LYNC_SET_PRESENCE_DELAY);
    const auto lastPresence = hook<FakeLyncLastPresenceFn>(plugins, FAKE_LYNC_LAST_PRESENCE);
    if (!setDelay || !lastPresence) {
        state.SkipWithError("no fake plug-in");
        return;
    }
    setDelay(2);
    const int before = lastPresence(nullptr, nullptr, nullptr, nullptr, 0);

    LoopbackTlsServer server;
    Arrivals launches;
    Arrivals marks;
    CountingLauncher launcher(&launches);
    std::unique_ptr<QtUiThread> controller = bench::makeController(&launcher, &plugins);
    onGuiThread([&] {
        QObject::connect(
            controller.get(), &QtUiThread::errorCodeSignal, controller.get(),
            [&marks](const QString&) { marks.arrived(); }, Qt::DirectConnection);
    });
    // The link's set-up, queued by the constructor, has run.
    onGuiThread([] {});
    const std::vector<std::string> floods[] = {floodBatches(n, 'a'), floodBatches(n, 'b')};
    if (connect(controller->client(), server) == 0) {
        long calls = 0;
        long batches = 0;
        for (auto _ : state) {
            for (const std::string& batch : floods[calls % 2]) {
                server.send(batch);
                if (!marks.waitFor(++batches)) {
                    state.SkipWithError("flood lost");
                    break;
                }
            }
            server.send(deliveredFrame(++calls));
            if (!launches.waitFor(calls)) {
                state.SkipWithError("call lost");
                break;
            }
        }
    } else {
        state.SkipWithError("no connection");
    }
    // Joins the push still running.
    onGuiThread([&] { controller.reset(); });
    state.counters["plugin_calls"] = benchmark::Counter(lastPresence(nullptr, nullptr, nullptr, nullptr, 0) - before,
                                                        benchmark::Counter::kAvgIterations);
}

void BM_PresenceFloodThenCall(benchmark::State& state)
{
    presenceFlood(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PresenceFloodThenCall)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresenceFloodThenCall_Baseline(benchmark::State& state)
{
    presenceFlood(state, 0);
}
BENCHMARK(BM_PresenceFloodThenCall_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif
