#include "app/Application.h"
#include "app/EventRouter.h"
#include "app/OrvaNotificationWindow.h"
#include "app/QtUiThread.h"
#include "app/SystemTrayIcon.h"

#include "support/AppLogRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <thread>

namespace {

// One application object per test process (ctest runs each test alone).
class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application::setGlobals(nullptr, false);
        m_app = Application::instance();
        ASSERT_NE(m_app, nullptr);
        QtUiThread::Options options;
        options.beginLogin = false;
        m_app->createUiThread(options);
    }

    void TearDown() override { Application::destroyInstance(); }

    Application* m_app = nullptr;
};

TEST_F(ApplicationTest, SingletonIsBuiltOnceAndNeverAgainAfterItsDestruction)
{
    EXPECT_EQ(Application::instance(), m_app);
    Application::destroyInstance();
    EXPECT_EQ(Application::instance(), nullptr);
}

TEST_F(ApplicationTest, LogoutShowsTheLoggedOutIconAndOffersLoginAtOnce)
{
    const auto tray = m_app->trayIcon();
    m_app->onLoggedIn();
    ASSERT_TRUE(tray->isLoggedIn());

    m_app->logout();
    EXPECT_EQ(tray->iconId(), SystemTrayIcon::LoggedOutIcon);
    EXPECT_FALSE(tray->isLoggedIn());
    EXPECT_TRUE(tray->action(SystemTrayIcon::LoginCommand)->isEnabled());
    EXPECT_FALSE(tray->action(SystemTrayIcon::LogoutCommand)->isEnabled());
}

TEST_F(ApplicationTest, AnErrorReplacesAnAlertThatStaysOnScreen)
{
    QtUiThread* controller = m_app->uiThread();
    controller->notifyAlertNonModal(0, "stays until closed", -1);
    QPointer<Orva::OrvaNotificationWindow> alert = controller->alertWindow();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());

    controller->errorCodeSlot("<b>server</b> error");
    Orva::OrvaNotificationWindow* error = controller->alertWindow();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error, alert.data());
    EXPECT_TRUE(error->isVisible());
    // The replaced alert is gone once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alert.isNull());
}

TEST_F(ApplicationTest, AnAlertFromAnotherThreadIsShownOnTheGuiThread)
{
    QtUiThread* controller = m_app->uiThread();
    QSignalSpy shown(controller, &QtUiThread::notifyAlertSignal);
    std::thread worker([controller] { controller->notifyAlert(1, "from elsewhere", 1000); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }, 5000));
    ASSERT_TRUE(waitUntil([controller] { return controller->alertWindow() != nullptr; }));
    EXPECT_EQ(controller->alertWindow()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(ApplicationTest, PowerEventsReachTheControllerAndOthersAreOnlyLogged)
{
    AppLogRecorder log;
    EventRouter router(nullptr, nullptr, nullptr);
    router.powerEvent(4);
    router.powerEvent(7);
    router.powerEvent(32787);
    EXPECT_TRUE(log.contains("WndProc; POWER BROADCAST=4"));
    EXPECT_TRUE(log.contains("WndProc; POWER BROADCAST=32787"));
    EXPECT_EQ(log.count("QtUiThread::suspend"), 1u);
    EXPECT_EQ(log.count("QtUiThread::resume"), 1u);
}

TEST_F(ApplicationTest, ExitDestroysTheApplicationAndEndsTheLoop)
{
    AppLogRecorder log;
    EventRouter router(m_app->trayIcon().get(), nullptr, nullptr);
    QTimer::singleShot(0, m_app->trayIcon().get(),
                       [this] { m_app->trayIcon()->action(SystemTrayIcon::ExitCommand)->trigger(); });
    // A loop that does not end in time fails the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_TRUE(log.contains("WM_DESTROY"));
}

} // namespace
