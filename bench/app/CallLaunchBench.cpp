// One delivered event on a logged-in connection: from the server writing its
// frame to the controller's call action calling the launcher on the GUI
// thread. Compare with BM_EventLatency_Baseline of bench_protocol, the same
// kind of frame read by a plain OpenSSL client.
#include "../protocol/LoopbackTlsServer.h"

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
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <string>

namespace {

class CountingLauncher : public platform::Launcher
{
public:
    Result startProgram(const QString&, const QStringList&) override
    {
        ++launches;
        return Result::Started;
    }
    Result openUrl(const QUrl&) override
    {
        ++launches;
        return Result::Started;
    }
    long launches = 0;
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

void BM_EventLatencyToLaunch(benchmark::State& state)
{
    // A private settings store with a start action on every ringing call.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const auto user = QSettings::UserScope;
    QtUtil::WriteBoolSetting(user, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Outbound, false);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
    QtUtil::WriteSetting(user, SettingsKeys::CmdLineSetting, "--number %CallerNumber%");

    LoopbackTlsServer server;
    CountingLauncher launcher;
    QtUiThread::Options options;
    options.beginLogin = false;
    options.launcher = &launcher;
    QtUiThread controller(boost::function<void()>(), boost::function<void()>(), options);
    std::atomic<int> connected{-1};
    controller.client()->CstaAsyncConnect(
        server.address().c_str(), true, [&](_AsyncResponseParams& result) { connected = result.code; }, false);
    const QDeadlineTimer connectDeadline(10000);
    while (connected.load() < 0 && !connectDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (connected.load() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    long sent = 0;
    for (auto _ : state) {
        server.send(deliveredFrame(++sent));
        const QDeadlineTimer deadline(10000);
        while (launcher.launches < sent && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (launcher.launches < sent) {
            state.SkipWithError("no launch");
            break;
        }
    }
}
BENCHMARK(BM_EventLatencyToLaunch)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Measured without the program's log, as the connection's benchmarks are.
    boost::log::core::get()->set_logging_enabled(false);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
