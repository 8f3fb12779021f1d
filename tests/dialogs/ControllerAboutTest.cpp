#include "app/core/PluginManager.h"
#include "app/QtUiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "ui/QtAbout.h"

#include "support/RecordingLauncher.h"

#include <QLabel>
#include <QPointer>
#include <QScopedPointer>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller that logs nothing in; the plug-ins, when given, are the fake
// chat-client plug-in's.
struct Controller
{
    explicit Controller(PluginManager* plugins)
    {
        QtUiThread::Options options;
        options.beginLogin = false;
        options.launcher = &launcher;
        options.plugins = plugins;
        ui = std::make_unique<QtUiThread>(boost::function<void()>(), boost::function<void()>(), options);
    }

    RecordingLauncher launcher;
    std::unique_ptr<QtUiThread> ui;
};

void registerFakePlugin()
{
    QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
    settings->setValue("Plugins/lync/Id", "1");
    settings->setValue("Plugins/lync/Path", FAKE_LYNC_PLUGIN_PATH);
}

} // namespace

TEST(ControllerAbout, EachAboutIsANewDialogShownWithoutBlocking)
{
    Controller controller(nullptr);
    EXPECT_EQ(controller.ui->aboutDialog(), nullptr);

    controller.ui->showAbout();
    QPointer<QtAbout> first = controller.ui->aboutDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->size(), QSize(249, 200));
    first->close();

    // Chosen again: the previous dialog is gone, a fresh one shows.
    controller.ui->showAbout();
    EXPECT_TRUE(first.isNull());
    QtAbout* second = controller.ui->aboutDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());

    // Its link goes to the controller's launcher.
    second->linkClicked("https://example.com/page");
    ASSERT_EQ(controller.launcher.launches.size(), 1);
    EXPECT_EQ(controller.launcher.launches[0].url, QUrl("https://example.com/page"));
}

TEST(ControllerAbout, ALoadedPluginShowsItsLine)
{
    registerFakePlugin();
    PluginManager plugins;
    ASSERT_TRUE(plugins.isPluginLoaded(1));
    {
        Controller controller(&plugins);
        controller.ui->showAbout();
        QtAbout* dialog = controller.ui->aboutDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), QSize(249, 246));
        auto* lync = dialog->findChild<QLabel*>("lblLync");
        ASSERT_NE(lync, nullptr);
        EXPECT_TRUE(lync->isVisible());
        // A shared object carries no product version: the line ends after "version ".
        EXPECT_EQ(lync->text(), "Tavo Lync version ");
    }
}
