#include "app/PopupPresenter.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString titleOf(QWidget* window)
{
    auto* label = window->findChild<QLabel*>("titleLabel");
    return label ? label->text() : QString();
}

QString textOf(QWidget* window)
{
    auto* browser = window->findChild<QTextBrowser*>("browser");
    return browser ? browser->toPlainText() : QString();
}

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CallLeg leg(const QString& callId, const QString& deviceId)
{
    CallLeg result;
    result.callId = callId;
    result.deviceId = deviceId;
    result.inbound = true;
    result.remoteNumber = "+49301234";
    return result;
}

CallActions::StartAction action()
{
    CallActions::StartAction result;
    result.globalCallId = "0001-abc";
    result.callerNumber = "+49301234";
    result.callerName = "Eve";
    result.calledNumber = "201";
    return result;
}

} // namespace

// Errors and alerts share one place on screen: each replaces the one before.
TEST(PopupPresenterTest, ErrorsAndAlertsReplaceEachOtherWithTheirCaptions)
{
    PopupPresenter popups;
    const struct
    {
        const char* name;
        bool error;
        const char* caption;
    } cases[] = {{"error", true, "VELK Error"}, {"alert", false, "Tavo Lync"}, {"error again", true, "VELK Error"}};
    QPointer<Orva::OrvaNotificationWindow> before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error)
            popups.showErrorPopup(QString("text of ") + c.name, -1);
        else
            popups.notifyAlertNonModal(1, QString("text of ") + c.name, -1);
        QPointer<Orva::OrvaNotificationWindow> shown = popups.alertWindow();
        ASSERT_TRUE(shown);
        EXPECT_NE(shown.data(), before.data());
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(titleOf(shown).contains(c.caption)) << titleOf(shown).toStdString();
        EXPECT_EQ(textOf(shown), QString("text of ") + c.name);
        runDeferredDeletes();
        EXPECT_TRUE(before.isNull()) << "the replaced pop-up is gone";
        before = shown;
    }
}

TEST(PopupPresenterTest, ATimedPopupClosesItselfAndAnUntimedOneStays)
{
    PopupPresenter popups;
    popups.showErrorPopup("goes", 0);
    QPointer<Orva::OrvaNotificationWindow> timed = popups.alertWindow();
    ASSERT_TRUE(timed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timed.isNull() || !timed->isVisible(); }, 10000));

    popups.notifyAlertNonModal(2, "stays", -1);
    QPointer<Orva::OrvaNotificationWindow> untimed = popups.alertWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(untimed);
    EXPECT_TRUE(untimed->isVisible());
}

// Call waiting: the pop-up stays while another leg clears.
TEST(PopupPresenterTest, TheCallPopupGoesOnlyWithItsOwnLeg)
{
    PopupPresenter popups;
    QPointer<QtCallNotificationWindow> window = popups.showAlert(leg("7", "201"), action());
    ASSERT_TRUE(window);
    EXPECT_EQ(popups.callWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(textOf(window).contains("Eve")) << textOf(window).toStdString();

    for (const CallLeg& other : {leg("8", "201"), leg("7", "202")}) {
        popups.callCleared(other);
        runDeferredDeletes();
        ASSERT_TRUE(window);
        EXPECT_EQ(popups.callWindow(), window.data());
    }
    popups.callCleared(leg("7", "201"));
    EXPECT_EQ(popups.callWindow(), nullptr);
    runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST(PopupPresenterTest, ANewPhoneChoiceReplacesTheOpenOne)
{
    PopupPresenter popups;
    const PhoneCollection phones{{0, L"+4930123456"}, {1, L"+491701234567"}};
    QPointer<QtPhones> first = popups.showPhones(phones);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    QPointer<QtPhones> second = popups.showPhones(phones);
    EXPECT_EQ(popups.phonesDialog(), second.data());
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second);
}

TEST(PopupPresenterTest, EveryWindowStillOpenGoesWithThePresenter)
{
    auto popups = std::make_unique<PopupPresenter>();
    popups->showErrorPopup("error", -1);
    QPointer<Orva::OrvaNotificationWindow> alert = popups->alertWindow();
    QPointer<QtCallNotificationWindow> call = popups->showAlert(leg("7", "201"), action());
    QPointer<QtPhones> phones = popups->showPhones({{0, L"1"}, {1, L"2"}});
    popups.reset();
    EXPECT_TRUE(alert.isNull());
    EXPECT_TRUE(call.isNull());
    EXPECT_TRUE(phones.isNull());
}
