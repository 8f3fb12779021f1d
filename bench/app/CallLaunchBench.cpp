// One delivered event on a logged-in connection: from the server writing its
// frame to the controller's call action calling the launcher on the GUI
// thread, beside the same frame reaching a plain Delivered handler of the
// library on the same kind of connection (_Baseline). Each runs without and
// with the program's file log (log:0, log:1).
//
// The benchmarks run on a thread of their own and wait on a condition
// variable; the main thread runs the GUI event loop the controller needs.
#include "../protocol/Arrivals.h"
#include "../protocol/LoopbackTlsServer.h"
#include "../util/InstalledLog.h"

#include "app/QtUiThread.h"
#include "platform/Launcher.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/Frame.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

class CountingLauncher : public platform::Launcher
{
public:
    explicit CountingLauncher(Arrivals* arrivals)
        : m_arrivals(arrivals)
    {}
    Result startProgram(const QString&, const QStringList&) override
    {
        m_arrivals->arrived();
        return Result::Started;
    }
    Result openUrl(const QUrl&) override
    {
        m_arrivals->arrived();
        return Result::Started;
    }

private:
    Arrivals* m_arrivals;
};

std::string deliveredFrame(long n)
{
    const std::string callId = std::to_string(1000 + n);
    return MakeFrame("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DeliveredEvent>"
                     "<monitorCrossRefID>17</monitorCrossRefID><connection><callID>" +
                         callId +
                         "</callID><deviceID>201</deviceID><globalCallID>0A1B2C3D-0001</globalCallID></connection>"
                         "<alertingDevice><deviceIdentifier>201</deviceIdentifier></alertingDevice>"
                         "<callingDevice><deviceIdentifier>030123456</deviceIdentifier></callingDevice>"
                         "<callingDisplayName>Caller</callingDisplayName><calledDevice><deviceIdentifier>500"
                         "</deviceIdentifier></calledDevice><cause>newCall</cause><callTypeFlags>2</callTypeFlags>"
                         "</DeliveredEvent>",
                     9999);
}

template <typename Fn> void onGuiThread(Fn fn)
{
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

// code 0 once client is connected to server.
int connect(CstaClient* client, const LoopbackTlsServer& server)
{
    auto connected = std::make_shared<std::promise<int>>();
    std::future<int> result = connected->get_future();
    client->CstaAsyncConnect(
        server.address().c_str(), true,
        [connected](_AsyncResponseParams& answer) { connected->set_value(answer.code); }, false);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return -1;
    return result.get();
}

// Sends one delivered frame per iteration and waits until arrivals counts it.
void deliverEach(benchmark::State& state, LoopbackTlsServer& server, Arrivals& arrivals)
{
    long sent = 0;
    for (auto _ : state) {
        server.send(deliveredFrame(++sent));
        if (!arrivals.waitFor(sent)) {
            state.SkipWithError("event lost");
            break;
        }
    }
}

void BM_EventLatencyToLaunch(benchmark::State& state)
{
    // A start action on every ringing call.
    const auto user = QSettings::UserScope;
    QtUtil::WriteBoolSetting(user, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Outbound, false);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
    QtUtil::WriteSetting(user, SettingsKeys::CmdLineSetting, "--number %CallerNumber%");
    const InstalledLog log(state.range(0) != 0);

    LoopbackTlsServer server;
    Arrivals launches;
    CountingLauncher launcher(&launches);
    std::unique_ptr<QtUiThread> controller;
    onGuiThread([&] {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = &launcher;
        controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
    });
    if (connect(controller->client(), server) == 0)
        deliverEach(state, server, launches);
    else
        state.SkipWithError("no connection");
    onGuiThread([&] { controller.reset(); });
}
BENCHMARK(BM_EventLatencyToLaunch)->ArgName("log")->Arg(0)->Arg(1)->UseRealTime();

// The same frame on the same kind of connection, to a Delivered handler that
// only counts it.
void BM_EventLatencyToLaunch_Baseline(benchmark::State& state)
{
    const InstalledLog log(state.range(0) != 0);
    LoopbackTlsServer server;
    Arrivals handled;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&handled](const CallParams&) { handled.arrived(); };
    CstaClient client(table);
    if (connect(&client, server) == 0)
        deliverEach(state, server, handled);
    else
        state.SkipWithError("no connection");
    client.CstaDisconnect();
}
BENCHMARK(BM_EventLatencyToLaunch_Baseline)->ArgName("log")->Arg(0)->Arg(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private settings store (Qt takes its place once per process).
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // No sink outside the log:1 runs.
    boost::log::core::get()->set_logging_enabled(false);
    QApplication application(argc, argv);
    // Pop-ups close themselves; the program's tray keeps it running, here nothing would.
    application.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    std::thread runner([&application] {
        benchmark::RunSpecifiedBenchmarks();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    runner.join();
    benchmark::Shutdown();
    return 0;
}
