#include "app/PopupPresenter.h"
#include "platform/TrayGeometry.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"
#include "ui/QtPhones.h"

#include "support/PopupCensus.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Runs what the event loop has queued, the pop-ups' build among it, but no
// deferred deletion: a window still there afterwards was not freed at once.
void runQueued()
{
    QCoreApplication::sendPostedEvents();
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

CallActions::StartAction action(const QString& callerName = "Eve", const QString& callerNumber = "+49301234")
{
    CallActions::StartAction result;
    result.globalCallId = "0001-abc";
    result.callerNumber = callerNumber;
    result.callerName = callerName;
    result.calledNumber = "201";
    return result;
}

} // namespace

// Errors and alerts share one place on screen: each replaces the one before,
// which is freed at once.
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
        runQueued();
        QPointer<Orva::OrvaNotificationWindow> shown = popups.alertWindow();
        ASSERT_TRUE(shown);
        EXPECT_NE(shown.data(), before.data());
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(titleOf(shown).contains(c.caption)) << titleOf(shown).toStdString();
        EXPECT_EQ(textOf(shown), QString("text of ") + c.name);
        EXPECT_TRUE(before.isNull()) << "the replaced pop-up is gone";
        before = shown;
    }
}

// A burst of requests waiting in the event loop (errors from the server,
// calls asking whether to start their action) builds one window of each
// kind, with the newest request's content; Accept hands back that call's data.
TEST(PopupPresenterTest, ABurstBuildsOnlyTheNewestPopupOfEachKind)
{
    PopupCensus census;
    PopupPresenter popups;
    QStringList accepted;
    QObject::connect(
        &popups, &PopupPresenter::accepted,
        [&accepted](const QString&, const QString& number, const QString& name) { accepted << name + " " + number; });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 1000; ++i) {
            popups.showErrorPopup(QString("error %1/%2").arg(round).arg(i));
            for (int j = 0; j < 2; ++j) {
                const QString id = QString::number(2 * i + j);
                popups.showAlert(leg(id, "201"), action("caller " + id, "+4930" + id));
            }
        }
        runQueued();
        EXPECT_EQ(census.shown, 2 * (round + 1));
        EXPECT_LE(census.mostAlive, 2);
        ASSERT_NE(popups.alertWindow(), nullptr);
        EXPECT_EQ(textOf(popups.alertWindow()), QString("error %1/999").arg(round));
        ASSERT_NE(popups.callWindow(), nullptr);
        EXPECT_TRUE(textOf(popups.callWindow()).contains("caller 1999")) << textOf(popups.callWindow()).toStdString();
    }
    QLabel* accept = popups.callWindow()->findChild<QLabel*>("acceptLabel");
    ASSERT_NE(accept, nullptr);
    emit accept->linkActivated("a");
    EXPECT_EQ(accepted, QStringList{"caller 1999 +49301999"});
}

// Accept may lead to new pop-ups and to the end of its own call: the window
// inside its own handler is not deleted under it.
TEST(PopupPresenterTest, WhatAcceptAsksForComesAfterItsHandler)
{
    PopupPresenter popups;
    popups.showAlert(leg("7", "201"), action());
    runQueued();
    QPointer<QtCallNotificationWindow> first = popups.callWindow();
    ASSERT_TRUE(first);
    QObject::connect(&popups, &PopupPresenter::accepted, [&popups] {
        popups.showErrorPopup("the start action failed");
        popups.showAlert(leg("8", "201"), action("Mallory"));
        popups.callCleared(leg("7", "201"));
    });
    emit first->findChild<QLabel*>("acceptLabel")->linkActivated("a");
    runQueued();
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(popups.callWindow(), nullptr);
    EXPECT_TRUE(textOf(popups.callWindow()).contains("Mallory"));
    ASSERT_NE(popups.alertWindow(), nullptr);
    EXPECT_EQ(textOf(popups.alertWindow()), "the start action failed");
}

TEST(PopupPresenterTest, ATimedPopupClosesItselfAndAnUntimedOneStays)
{
    PopupPresenter popups;
    popups.showErrorPopup("goes", 0);
    runQueued();
    QPointer<Orva::OrvaNotificationWindow> timed = popups.alertWindow();
    ASSERT_TRUE(timed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timed.isNull() || !timed->isVisible(); }, 10000));

    popups.notifyAlertNonModal(2, "stays", -1);
    runQueued();
    QPointer<Orva::OrvaNotificationWindow> untimed = popups.alertWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(untimed);
    EXPECT_TRUE(untimed->isVisible());
}

// Call waiting: the pop-up stays while another leg clears; a pop-up whose leg
// clears before it is built is never built.
TEST(PopupPresenterTest, TheCallPopupGoesOnlyWithItsOwnLeg)
{
    PopupPresenter popups;
    popups.showAlert(leg("7", "201"), action());
    runQueued();
    QPointer<QtCallNotificationWindow> window = popups.callWindow();
    ASSERT_TRUE(window);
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

    PopupCensus census;
    const struct
    {
        const char* name;
        CallLeg cleared;
        bool built;
    } cases[] = {{"its own leg", leg("9", "201"), false}, {"another leg", leg("9", "202"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        census.shown = 0;
        popups.showAlert(leg("9", "201"), action());
        popups.callCleared(c.cleared);
        runQueued();
        EXPECT_EQ(census.shown, c.built ? 1 : 0);
        EXPECT_EQ(popups.callWindow() != nullptr, c.built);
    }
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

// Windows built and requests not yet built both go with the presenter.
TEST(PopupPresenterTest, EveryWindowStillOpenGoesWithThePresenter)
{
    PopupCensus census;
    auto popups = std::make_unique<PopupPresenter>();
    popups->showErrorPopup("error", -1);
    popups->showAlert(leg("7", "201"), action());
    runQueued();
    QPointer<Orva::OrvaNotificationWindow> alert = popups->alertWindow();
    QPointer<QtCallNotificationWindow> call = popups->callWindow();
    QPointer<QtPhones> phones = popups->showPhones({{0, L"1"}, {1, L"2"}});
    popups->showErrorPopup("never built", -1);
    popups.reset();
    EXPECT_TRUE(alert.isNull());
    EXPECT_TRUE(call.isNull());
    EXPECT_TRUE(phones.isNull());
    runQueued();
    EXPECT_EQ(census.shown, 2);
}

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where a pop-up by the tray has its bottom-right corner: without a tray the
// screen's available area stands in.
QPoint trayCorner()
{
    return availableArea().bottomRight();
}

} // namespace

// An error and a call pop-up on screen together stack, the later one above
// the earlier, so neither hides the other's text or its Accept and Ignore. A
// new error replaces the one by the tray, below the call's pop-up.
TEST(PopupPresenterTest, AnErrorAndACallStackInsteadOfCoveringEachOther)
{
    const struct
    {
        const char* name;
        // The pop-ups asked for, one pass of the event loop each; in one
        // pass the error is built first.
        std::vector<const char*> passes;
        bool callByTheTray;
    } cases[] = {
        {"error, then a call", {"error", "call"}, false},
        {"call, then an error", {"call", "error"}, true},
        {"both in one pass", {"error call"}, false},
        {"error, call, a new error", {"error", "call", "error"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupPresenter popups;
        for (const QString pass : c.passes) {
            if (pass.contains("error"))
                popups.showErrorPopup("error", -1);
            if (pass.contains("call"))
                popups.showAlert(leg("7", "201"), action());
            runQueued();
        }
        ASSERT_TRUE(popups.alertWindow() && popups.callWindow());
        ASSERT_TRUE(popups.alertWindow()->isVisible() && popups.callWindow()->isVisible());
        const QRect error = popups.alertWindow()->frameGeometry();
        const QRect call = popups.callWindow()->frameGeometry();
        EXPECT_FALSE(error.intersects(call)) << testing::PrintToString(error) << testing::PrintToString(call);
        EXPECT_TRUE(availableArea().contains(error)) << testing::PrintToString(error);
        EXPECT_TRUE(availableArea().contains(call)) << testing::PrintToString(call);
        const QRect lower = c.callByTheTray ? call : error;
        const QRect upper = c.callByTheTray ? error : call;
        EXPECT_EQ(lower.bottomRight(), trayCorner());
        // Apart by a small gap, so that their frames do not run together.
        EXPECT_EQ(upper.bottom() + 1 + platform::TrayGeometry::StackGap, lower.top());
    }
}

// When the pop-up by the tray goes (closed, timed out, its call cleared),
// the one stacked above it moves down to the tray; when the upper one goes,
// the lower stays.
TEST(PopupPresenterTest, APopupThatGoesGivesTheOtherItsPlaceBack)
{
    const struct
    {
        const char* name;
        bool callByTheTray;
        bool lowerGoes;
    } cases[] = {
        {"the error by the tray closes", false, true},
        {"the call by the tray is cleared", true, true},
        {"the upper call is cleared", false, false},
        {"the upper error closes", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupPresenter popups;
        if (c.callByTheTray)
            popups.showAlert(leg("7", "201"), action());
        else
            popups.showErrorPopup("error", -1);
        runQueued();
        if (c.callByTheTray)
            popups.showErrorPopup("error", -1);
        else
            popups.showAlert(leg("7", "201"), action());
        runQueued();
        ASSERT_TRUE(popups.alertWindow() && popups.callWindow());
        QWidget* const error = popups.alertWindow();
        QWidget* const call = popups.callWindow();
        QWidget* const lower = c.callByTheTray ? call : error;
        QWidget* const upper = c.callByTheTray ? error : call;
        ASSERT_EQ(lower->frameGeometry().bottomRight(), trayCorner());
        const QRect upperWas = upper->frameGeometry();
        ASSERT_LT(upperWas.bottom(), lower->frameGeometry().top());

        QWidget* const going = c.lowerGoes ? lower : upper;
        QWidget* const staying = c.lowerGoes ? upper : lower;
        if (going == call)
            popups.callCleared(leg("7", "201"));
        else
            error->close();
        EXPECT_FALSE(going->isVisible());
        ASSERT_TRUE(staying->isVisible());
        EXPECT_EQ(staying->frameGeometry().bottomRight(), trayCorner());
        runDeferredDeletes();
    }
}

// A pop-up closed, by its timer or its close picture, leaves its place to
// the next one.
TEST(PopupPresenterTest, APopupClosedLeavesItsPlaceFree)
{
    PopupPresenter popups;
    popups.showErrorPopup("error", -1);
    runQueued();
    const QRect byTheTray = popups.alertWindow()->frameGeometry();
    popups.alertWindow()->close();
    popups.showAlert(leg("7", "201"), action());
    runQueued();
    ASSERT_NE(popups.callWindow(), nullptr);
    EXPECT_EQ(byTheTray.bottomRight(), trayCorner());
    EXPECT_EQ(popups.callWindow()->frameGeometry().bottomRight(), trayCorner());
}
