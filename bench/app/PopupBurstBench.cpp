// A burst of pop-ups that waited for the GUI thread: n error reports and n
// ringing calls that ask whether to start their action, queued while the GUI
// thread was busy, then handled by it up to the last pop-up shown; beside
// one error and one call the same way (_Baseline). The time is the GUI
// thread's; "peak_MiB" is how far the resident memory rose above its level
// before the first burst.
//
// The benchmarks run on a thread of their own; the main thread runs the GUI
// event loop (see CallLaunchBench.cpp).
#include "../ResidentMemory.h"
#include "ControllerBench.h"

#include "app/QtUiThread.h"
#include "platform/Launcher.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <memory>

namespace {

class NoLauncher : public platform::Launcher
{
public:
    Result startProgram(const QString&, const QStringList&) override { return Result::Started; }
    Result openUrl(const QUrl&) override { return Result::Started; }
};

using bench::onGuiThread;

CallEventData ringingCall(int n)
{
    CallEventData event;
    event.leg.callId = QString::number(1000 + n);
    event.leg.deviceId = QStringLiteral("201");
    event.leg.inbound = true;
    event.leg.remoteNumber = QStringLiteral("+4930%1").arg(n);
    event.globalCallId = QStringLiteral("275951652865");
    event.callerNumber = event.leg.remoteNumber;
    event.callerName = QStringLiteral("Caller %1").arg(n);
    event.calledNumber = QStringLiteral("201");
    return event;
}

void popupBurst(benchmark::State& state, int n)
{
    bench::startActionOnRinging(true);

    NoLauncher launcher;
    std::unique_ptr<QtUiThread> controller = bench::makeController(&launcher);
    QtUiThread* const target = controller.get();
    bench::resetPeakResident();
    const double before = bench::residentMiB();
    for (auto _ : state) {
        // Queued while the GUI thread is busy in this call.
        onGuiThread([target, n] {
            for (int i = 0; i < n; ++i) {
                const QString text = QStringLiteral("error %1").arg(i);
                QMetaObject::invokeMethod(
                    target, [target, text] { target->errorCodeSlot(text); }, Qt::QueuedConnection);
                const CallEventData call = ringingCall(i);
                QMetaObject::invokeMethod(
                    target, [target, call] { target->deliveredSlot(call); }, Qt::QueuedConnection);
            }
        });
        // Once to run the burst, once more for what the burst queued.
        onGuiThread([] {});
        onGuiThread([] {});
        bool shown = false;
        onGuiThread([&] { shown = target->alertWindow() && target->callWindow(); });
        if (!shown) {
            state.SkipWithError("no pop-up shown");
            break;
        }
    }
    state.counters["peak_MiB"] = std::max(0.0, bench::peakResidentMiB() - before);
    onGuiThread([&] { controller.reset(); });
}

void BM_PopupBurst(benchmark::State& state)
{
    popupBurst(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PopupBurst)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PopupBurst_Baseline(benchmark::State& state)
{
    popupBurst(state, 1);
}
BENCHMARK(BM_PopupBurst_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
