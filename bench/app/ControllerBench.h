#pragma once

// What the controller's benchmarks share: a launcher that counts, the ringing
// call's frame, a call on the GUI thread, the controller, the connection to
// the loopback server, and the settings of an action started on every
// ringing call.
#include "../protocol/Arrivals.h"
#include "../protocol/LoopbackTlsServer.h"

#include "app/QtUiThread.h"
#include "platform/Launcher.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/Frame.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QApplication>
#include <QSettings>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace bench {

// Counts every start the controller asks for, and starts nothing.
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

// A ringing call of its own for each n.
inline std::string deliveredFrame(long n)
{
    return MakeFrame("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DeliveredEvent>"
                     "<monitorCrossRefID>17</monitorCrossRefID><connection><callID>" +
                         std::to_string(1000 + n) +
                         "</callID><deviceID>201</deviceID><globalCallID>0A1B2C3D-0001</globalCallID></connection>"
                         "<alertingDevice><deviceIdentifier>201</deviceIdentifier></alertingDevice>"
                         "<callingDevice><deviceIdentifier>030123456</deviceIdentifier></callingDevice>"
                         "<callingDisplayName>Caller</callingDisplayName><calledDevice><deviceIdentifier>500"
                         "</deviceIdentifier></calledDevice><cause>newCall</cause><callTypeFlags>2</callTypeFlags>"
                         "</DeliveredEvent>",
                     9999);
}

// Runs fn on the GUI thread and returns once it ran.
template <typename Fn> void onGuiThread(Fn fn)
{
    QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

// The controller, made on the GUI thread: no login at its start, programs
// started through launcher, the plug-ins of plugins (null: its own).
inline std::unique_ptr<QtUiThread> makeController(platform::Launcher* launcher, PluginManager* plugins = nullptr)
{
    std::unique_ptr<QtUiThread> controller;
    onGuiThread([&] {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = launcher;
        options.plugins = plugins;
        controller = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
    });
    return controller;
}

// Code 0 once client is connected to server, -1 after ten seconds without an answer.
inline int connect(CstaClient* client, const LoopbackTlsServer& server)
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

// A program started on every ringing call, asked first when prompt. Each
// benchmark writes all of these: the settings store lasts the whole run.
inline void startActionOnRinging(bool prompt)
{
    const auto user = QSettings::UserScope;
    QtUtil::WriteBoolSetting(user, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Outbound, false);
    QtUtil::WriteBoolSetting(user, SettingsKeys::Prompt, prompt);
    QtUtil::WriteIntSetting(user, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(user, SettingsKeys::AppPathSetting, "/opt/crm/bin/crm");
}

} // namespace bench
