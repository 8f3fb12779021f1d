/*
 * Gives the dialog tests one base fixture and two full sets of stored values to load. A test first
 * fills the fixture: the flags, the screen area, stored settings and, through lock(), a
 * configuration. open() then builds the dialog with callbacks from context(), which read the
 * fixture's fields when they are called, and alerts raised through them are gathered in notices.
 * After acting on the widgets, a test can read back what was saved with stored() and isStored().
 */
#pragma once

// The options dialog on its own: an empty settings store per test, a context
// of fakes, and the dialog's widgets found by their object names.

#include "app/core/ConfigReader.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/DialogContext.h"
#include "ui/QtOptions.h"

#include "support/DesktopFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace options_test {

struct Notice
{
    int severity;
    QString text;
    int milliseconds;
};

// Stores that hold every key the dialog shows, each of them away from what
// the dialog shows by default in at least one: a start and an end action of
// each kind with their program or address and their command line, the
// digits to pass, a binding, both presence mappings and call data.
struct SettingsSet
{
    const char* name;
    std::vector<std::pair<const char*, QVariant>> values;
};

// Every boolean but EnabledEnd has opposite values in the two sets, so a dialog that falls back on
// a fixed default is wrong in one of them. EnabledEnd is true in both, which keeps the end
// action's fields in use. A new key needs a value in both sets.
inline const std::vector<SettingsSet>& everySetting()
{
    static const std::vector<SettingsSet> sets{
        {"programs, own credentials",
         {{"VelkLogin", "alice"},
          {"VelkPassword", "s3cr=t"},
          {"VelkUrl", "pbx.example.com"},
          {"AdAuth", false},
          {"CrmLogin", "crm-user"},
          {"CrmPassword", "crm-pw"},
          {"AutoLogin", false},
          {"AutoReconnect", false},
          {"PresenceSetting", false},
          {"AutoLaunch", true},
          {"BindType", "device"},
          {"BindValue", "201"},
          {"Inbound", true},
          {"Outbound", false},
          {"OnAnswer", true},
          {"OnAppearance", false},
          {"Prompt", true},
          {"AppUsed", 1},
          {"AppPathSetting", "/opt/crm/bin/crm-client"},
          {"CmdLineSetting", "--caller %CallerNumber% --call %GlobalCallId%"},
          {"EnabledEnd", true},
          {"AppUsedEnd", 1},
          {"AppPathEndSetting", "/opt/crm/bin/crm-close"},
          {"CmdLineEndSetting", "--call %CallId% --took %CallDuration%"},
          {"EnabledLD", false},
          {"LastDigits", 7},
          {"CallerIdEmpty", true},
          {"CallerIdMatch", true},
          {"CallerIdPattern", "^0049"},
          {"PresenceLyncToVelk", "3500|Free|0=Busy;6500|Busy|0=Available;"},
          {"PresenceVelktoLync", "6500|Busy|0=Available;3500|Free|0=OnThePhone;"},
          {"CadData", "Name=CustomerId:Type=0:Value=0:Action=3;Name=Priority:Type=1:Value=low:Action=5;"}}},
        {"addresses, session credentials",
         {{"VelkLogin", "bob"},
          {"VelkPassword", "pw"},
          {"VelkUrl", "10.0.0.1"},
          {"AdAuth", true},
          {"CrmLogin", "crm2"},
          {"CrmPassword", "crm2-pw"},
          {"AutoLogin", true},
          {"AutoReconnect", true},
          {"PresenceSetting", true},
          {"AutoLaunch", false},
          {"BindType", "address"},
          {"BindValue", "+49301234567"},
          {"Inbound", false},
          {"Outbound", true},
          {"OnAnswer", false},
          {"OnAppearance", true},
          {"Prompt", false},
          {"AppUsed", 0},
          {"AppPathSetting", "https://crm.example.com/call"},
          {"CmdLineSetting", "?n=%CallerNumber%&id=%GlobalCallId%"},
          {"EnabledEnd", true},
          {"AppUsedEnd", 0},
          {"AppPathEndSetting", "https://crm.example.com/end"},
          {"CmdLineEndSetting", "?id=%CallId%&d=%CallDuration%"},
          {"EnabledLD", true},
          {"LastDigits", 15},
          {"CallerIdEmpty", false},
          {"CallerIdMatch", false},
          {"CallerIdPattern", "^\\+1"},
          {"PresenceLyncToVelk", "3500|Free|0=AtLunch;"},
          {"PresenceVelktoLync", "15500|Away|0=Available;"},
          {"CadData", "Name=Ticket:Type=1:Value=none:Action=1;"}}},
    };
    return sets;
}

class OptionsDialogTest : public testing::Test
{
protected:
    OptionsDialogTest()
    {
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        // config is a member, so its directory exists before this body runs. The path is set
        // before a test builds a dialog, to keep files written under the user's configuration
        // directory in the temporary one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    // The lambdas capture the fixture, so a change of admin or lyncLoaded counts from the next
    // call on, also with the dialog open. The screen area differs: whether it is null is tested
    // here, so it has to be set before open().
    DialogContext context()
    {
        DialogContext made;
        made.isAdmin = [this] { return admin; };
        made.configReader = [this]() -> const ConfigReader* { return reader.get(); };
        made.isLyncPluginLoaded = [this] { return lyncLoaded; };
        if (!screenArea.isNull())
            made.screenArea = [this] { return screenArea; };
        made.notifyAlert = [this](int severity, const QString& text, int milliseconds) {
            notices.push_back({severity, text, milliseconds});
        };
        return made;
    }

    // The new dialog is built before the old one is deleted, so both exist for a moment;
    // references and widgets from an earlier open() are invalid afterwards.
    QtOptions& open(bool connected = false)
    {
        dialog = std::make_unique<QtOptions>(connected, context());
        return *dialog;
    }

    // Locks of a configuration file; elements are <name objectName=".." enabled=".."/>.
    void lock(const QByteArray& callAction, const QByteArray& extra = QByteArray())
    {
        // The locks come from the text passed below, not from a file at this path. Each call
        // replaces the reader and with it the locks of an earlier call.
        reader = std::make_unique<ConfigReader>(QStringLiteral("/unused"));
        ASSERT_TRUE(reader->loadContent("<configuration><callAction>" + callAction + "</callAction>" + extra +
                                        "</configuration>"));
    }

    template <typename T> T* widget(const char* name) const
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void store(const char* key, const QVariant& value)
    {
        // The key must be one that SettingsKeys knows, as the result of find() is used directly.
        // Encrypted keys are written with the same cipher key that stored() reads them with, so
        // the text comes back as it was given.
        if (SettingsKeys::find(key)->kind == SettingsKeys::Kind::EncryptedText)
            QtUtil::WriteEncryptedSetting(QSettings::UserScope, key, value.toString(), SettingsKeys::PasswordCipherKey);
        else
            QtUtil::CreateSettings(QSettings::UserScope)->setValue(key, value);
    }
    // A key as its own accessor reads it.
    static QVariant stored(const char* key)
    {
        const auto user = QSettings::UserScope;
        switch (SettingsKeys::find(key)->kind) {
        case SettingsKeys::Kind::Bool:
            return QtUtil::ReadBoolSetting(user, key);
        case SettingsKeys::Kind::Int:
            return QtUtil::ReadIntSetting(user, key);
        case SettingsKeys::Kind::EncryptedText:
            return QtUtil::ReadEncryptedSetting(user, key, SettingsKeys::PasswordCipherKey);
        case SettingsKeys::Kind::Text:
            break;
        }
        return QtUtil::ReadSetting(user, key);
    }
    // Adds to the store without clearing it, so keys outside the set keep their values.
    static void storeAll(const SettingsSet& set)
    {
        for (const auto& [key, value] : set.values)
            store(key, value);
    }
    // Tells a key that is absent from one that is stored with an empty or default value.
    static bool isStored(const char* key) { return QtUtil::CreateSettings(QSettings::UserScope)->contains(key); }

    bool admin = false;
    bool lyncLoaded = true;
    // Where the dialog may go; null: the platform's screen (the offscreen
    // platform's is 800x600).
    QRect screenArea;
    std::unique_ptr<ConfigReader> reader;
    std::vector<Notice> notices;
    QTemporaryDir config;
    // Declared last and so destroyed first, while the fields its callbacks read still exist.
    std::unique_ptr<QtOptions> dialog;
};

} // namespace options_test
