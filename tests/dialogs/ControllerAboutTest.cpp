#include "app/core/PluginManager.h"
#include "app/QtUiThread.h"
#include "Shared/Util/QtUtilities.h"
#include "ui/QtAbout.h"

#include "support/DesktopFont.h"
#include "support/RecordingLauncher.h"

#include <QCoreApplication>
#include <QFont>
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
    // The face the design is drawn for (9 pt at 96 dpi), in which it has its designed size.
    QFont face("DejaVu Sans");
    face.setPixelSize(12);
    const DesktopFont designed(face);
    Controller controller(nullptr);
    EXPECT_EQ(controller.ui->aboutDialog(), nullptr);

    controller.ui->showAbout();
    QPointer<QtAbout> first = controller.ui->aboutDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->size(), QSize(299, 200));
    first->close();

    // Chosen again: the previous dialog goes, a fresh one shows.
    controller.ui->showAbout();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    QtAbout* second = controller.ui->aboutDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());

    // Its link goes to the controller's launcher.
    second->linkClicked("https://example.com/page");
    ASSERT_EQ(controller.launcher.launches.size(), 1);
    EXPECT_EQ(controller.launcher.launches[0].url, QUrl("https://example.com/page"));
}

// Replaced from inside one of its own signals, the old dialog finishes that
// signal's handling, hidden, and the event loop deletes it.
TEST(ControllerAbout, ADialogReplacedInsideItsOwnSignalOutlivesTheSignal)
{
    Controller controller(nullptr);
    controller.ui->showAbout();
    QPointer<QtAbout> first = controller.ui->aboutDialog();
    ASSERT_NE(first, nullptr);
    QObject::connect(first.data(), &QDialog::finished, controller.ui.get(), [&] { controller.ui->showAbout(); });
    first->accept();
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
    ASSERT_NE(controller.ui->aboutDialog(), nullptr);
    EXPECT_NE(controller.ui->aboutDialog(), first.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(controller.ui->aboutDialog()->isVisible());

    // One replaced and never reached by the event loop goes with the controller.
    controller.ui->showAbout();
    QPointer<QtAbout> pending = controller.ui->aboutDialog();
    controller.ui->showAbout();
    ASSERT_FALSE(pending.isNull());
    controller.ui.reset();
    EXPECT_TRUE(pending.isNull());
}

TEST(ControllerAbout, ALoadedPluginShowsItsLine)
{
    registerFakePlugin();
    QFont face("DejaVu Sans");
    face.setPixelSize(12);
    const DesktopFont designed(face);
    PluginManager plugins;
    ASSERT_TRUE(plugins.isPluginLoaded(1));
    {
        Controller controller(&plugins);
        controller.ui->showAbout();
        QtAbout* dialog = controller.ui->aboutDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), QSize(299, 246));
        auto* lync = dialog->findChild<QLabel*>("lblLync");
        ASSERT_NE(lync, nullptr);
        EXPECT_TRUE(lync->isVisible());
        // A shared object carries no product version: the line ends after "version ".
        EXPECT_EQ(lync->text(), "Tavo Lync version ");
    }
}
