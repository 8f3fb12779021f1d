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
#include <QFont>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace options_test {

using ::DesktopFont;

struct Notice
{
    int severity;
    QString text;
    int milliseconds;
};

class OptionsDialogTest : public testing::Test
{
protected:
    OptionsDialogTest()
    {
        QtUtil::CreateSettings(QSettings::UserScope)->clear();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    DialogContext context()
    {
        DialogContext made;
        made.isAdmin = [this] { return admin; };
        made.configReader = [this]() -> const ConfigReader* { return reader.get(); };
        made.isLyncPluginLoaded = [this] { return lyncLoaded; };
        made.notifyAlert = [this](int severity, const QString& text, int milliseconds) {
            notices.push_back({severity, text, milliseconds});
        };
        return made;
    }

    QtOptions& open(bool connected = false)
    {
        dialog = std::make_unique<QtOptions>(connected, context());
        return *dialog;
    }

    // Locks of a configuration file; elements are <name objectName=".." enabled=".."/>.
    void lock(const QByteArray& callAction, const QByteArray& extra = QByteArray())
    {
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
    static bool isStored(const char* key) { return QtUtil::CreateSettings(QSettings::UserScope)->contains(key); }

    bool admin = false;
    bool lyncLoaded = true;
    std::unique_ptr<ConfigReader> reader;
    std::vector<Notice> notices;
    QTemporaryDir config;
    std::unique_ptr<QtOptions> dialog;
};

} // namespace options_test
