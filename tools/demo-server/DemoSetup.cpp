#include "tools/demo-server/DemoSetup.h"

#include "app/core/AppConstants.h"
#include "platform/SingleInstanceLock.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <QFileInfo>

namespace DemoSetup {

namespace {

void writeDemoSettings()
{
    const auto scope = QSettings::UserScope;
    QtUtil::WriteSetting(scope, SettingsKeys::VelkUrl, QString::fromLatin1(Address));
    QtUtil::WriteSetting(scope, SettingsKeys::VelkLogin, QString::fromLatin1(User));
    QtUtil::WriteEncryptedSetting(scope, SettingsKeys::VelkPassword, QStringLiteral("demo"),
                                  SettingsKeys::PasswordCipherKey);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AdAuth, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AutoLogin, true);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::AutoReconnect, true);
    // Bound to the current device.
    QtUtil::WriteSetting(scope, SettingsKeys::BindType, QString());
    QtUtil::WriteSetting(scope, SettingsKeys::BindValue, QString());
    // A ringing call pops up; its Accept starts "echo" with the caller, so
    // the call shows on the terminal too, and its end does the same. The two
    // lines of a call name different ids: the ring line the global call id
    // (all that the start action has), the end line the call id (all that
    // the end action has); each line says which it prints.
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Inbound, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Outbound, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::OnAnswer, false);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::OnAppearance, true);
    QtUtil::WriteBoolSetting(scope, SettingsKeys::Prompt, true);
    QtUtil::WriteIntSetting(scope, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(scope, SettingsKeys::AppPathSetting, QStringLiteral("echo"));
    QtUtil::WriteSetting(
        scope, SettingsKeys::CmdLineSetting,
        QStringLiteral("Demo call from %CallerName% %CallerNumber% rings, global call id %GlobalCallId%"));
    QtUtil::WriteBoolSetting(scope, SettingsKeys::EnabledEnd, true);
    QtUtil::WriteIntSetting(scope, SettingsKeys::AppUsedEnd, 1);
    QtUtil::WriteSetting(scope, SettingsKeys::AppPathEndSetting, QStringLiteral("echo"));
    QtUtil::WriteSetting(scope, SettingsKeys::CmdLineEndSetting,
                         QStringLiteral("Demo call with call id %CallId% ended after %CallDuration% s"));
}

} // namespace

Settings seedSettings(std::string* message)
{
    const auto scope = QSettings::UserScope;
    const QString fileName = QtUtil::CreateSettings(scope)->fileName();
    const std::string file = fileName.toStdString();
    // Opening the store makes an empty owner-only file; an empty one holds
    // nothing of the user's either.
    if (QFileInfo(fileName).size() == 0) {
        writeDemoSettings();
        if (QtUtil::ReadSetting(scope, SettingsKeys::VelkUrl) != QLatin1String(Address)) {
            *message = "The demo settings could not be written to " + file + ".";
            return Settings::Failed;
        }
        *message = "Settings written to " + file + ": server " + Address + ", user " + User + ", automatic login.";
        return Settings::Seeded;
    }

    const QString server = QtUtil::ReadSetting(scope, SettingsKeys::VelkUrl);
    if (server == QLatin1String(Address) &&
        QtUtil::ReadSetting(scope, SettingsKeys::VelkLogin) == QLatin1String(User)) {
        *message = "Settings of " + file + " kept as they are; they use the demo server.";
        return Settings::DemoKept;
    }
    *message = "Settings of " + file + " kept as they are; " +
               (server.isEmpty() ? std::string("no server is configured.")
                                 : "they use the server " + server.toStdString() + ".");
    return Settings::OwnKept;
}

bool programRunning()
{
    // The probe holds the lock for a moment; the run command starts the
    // program only after it has asked.
    const platform::SingleInstanceLock probe(AppConstants::SingleInstanceName);
    return probe.alreadyExists();
}

} // namespace DemoSetup
