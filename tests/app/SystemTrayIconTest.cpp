/*
 * Checks the tray icon object by calling it as the program would and by emitting the Qt signals
 * that a desktop would cause. Login state and progress go in through setLoggedIn(),
 * startProgress() and stopProgress(); the results are read from the menu's actions, the tool tip,
 * the icon id and the iconChanged signal. The animation runs on the event loop, so tests that need
 * a frame wait for iconChanged with a time limit. The last tests cover calls from another thread
 * and a platform without a notification area.
 */
#include "app/SystemTrayIcon.h"
#include "support/QtPrinters.h"

#include "support/AppLogRecorder.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

namespace {

// Turns the menu into a list that can be compared in one step: hidden actions are left out, a
// separator becomes "-", and a disabled action gets " (greyed)" after its text. A disabled Login
// followed by a separator gives "Login (greyed)", "-".
QStringList visibleItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + (action->isEnabled() ? "" : " (greyed)"));
    }
    return items;
}

} // namespace

TEST(SystemTrayIconTest, MenuFollowsTheLoginState)
{
    const struct
    {
        bool loggedIn;
        bool animating;
        QStringList items;
    } cases[] = {
        {false, false, {"Login", "Options...", "-", "About...", "-", "Exit"}},
        {false, true, {"Login (greyed)", "Options...", "-", "About...", "-", "Exit"}},
        {true, false, {"Logout", "Options...", "-", "About...", "-", "Exit"}},
    };
    for (const auto& c : cases) {
        SystemTrayIcon icon;
        icon.setLoggedIn(c.loggedIn);
        if (c.animating)
            icon.startProgress(SystemTrayIcon::progressToolTip());
        // Emitted by hand in place of opening the menu, so that whatever the icon does just before
        // showing it has been done when the items are read.
        emit icon.contextMenu()->aboutToShow();
        EXPECT_EQ(visibleItems(icon.contextMenu()), c.items) << c.loggedIn << c.animating;
    }
}

TEST(SystemTrayIconTest, LoginIsOfferedAgainWhenTheAttemptEnds)
{
    SystemTrayIcon icon;
    icon.startProgress(SystemTrayIcon::progressToolTip());
    // Read without aboutToShow, unlike the test above: the action itself has to be right as soon
    // as progress starts or stops, not just when the menu opens.
    EXPECT_FALSE(icon.action(SystemTrayIcon::LoginCommand)->isEnabled());
    icon.stopProgress(SystemTrayIcon::LoggedOutIcon);
    EXPECT_TRUE(icon.action(SystemTrayIcon::LoginCommand)->isEnabled());
    EXPECT_TRUE(icon.action(SystemTrayIcon::LoginCommand)->isVisible());
}

TEST(SystemTrayIconTest, MenuCommandsBecomeSignals)
{
    SystemTrayIcon icon;
    const struct
    {
        SystemTrayIcon::Command command;
        void (SystemTrayIcon::*signal)();
    } cases[] = {
        {SystemTrayIcon::LoginCommand, &SystemTrayIcon::loginRequested},
        {SystemTrayIcon::LogoutCommand, &SystemTrayIcon::logoutRequested},
        {SystemTrayIcon::OptionsCommand, &SystemTrayIcon::optionsRequested},
        {SystemTrayIcon::AboutCommand, &SystemTrayIcon::aboutRequested},
        {SystemTrayIcon::ExitCommand, &SystemTrayIcon::exitRequested},
    };
    for (const auto& c : cases) {
        // A new spy for each command, so the count of 1 belongs to this trigger alone.
        QSignalSpy spy(&icon, c.signal);
        icon.action(c.command)->trigger();
        EXPECT_EQ(spy.count(), 1) << c.command;
    }
}

TEST(SystemTrayIconTest, OnlyALeftClickShowsTheApplication)
{
    SystemTrayIcon icon;
    // The Qt tray icon is a child of the object under test, which lets the test emit activated()
    // as the desktop would.
    auto* tray = icon.findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    const struct
    {
        QSystemTrayIcon::ActivationReason reason;
        int shown;
    } cases[] = {
        {QSystemTrayIcon::Trigger, 1},
        // The host opens the menu on a right click; double and middle clicks do nothing.
        {QSystemTrayIcon::Context, 0},
        {QSystemTrayIcon::DoubleClick, 0},
        {QSystemTrayIcon::MiddleClick, 0},
        {QSystemTrayIcon::Unknown, 0},
    };
    for (const auto& c : cases) {
        QSignalSpy shown(&icon, &SystemTrayIcon::showAppRequested);
        // A click must not set off a menu command either, so these are counted alongside for each
        // reason.
        QSignalSpy others[] = {{&icon, &SystemTrayIcon::optionsRequested},
                               {&icon, &SystemTrayIcon::aboutRequested},
                               {&icon, &SystemTrayIcon::loginRequested},
                               {&icon, &SystemTrayIcon::exitRequested}};
        emit tray->activated(c.reason);
        EXPECT_EQ(shown.count(), c.shown) << c.reason;
        for (const QSignalSpy& other : others)
            EXPECT_EQ(other.count(), 0) << c.reason;
    }
}

TEST(SystemTrayIconTest, ProgressAnimatesAndAlwaysStops)
{
    SystemTrayIcon icon;
    EXPECT_EQ(icon.iconId(), SystemTrayIcon::LoggedOutIcon);
    EXPECT_EQ(icon.toolTip(), "Quorvan Tavo Zavudidiredo");

    QSignalSpy frames(&icon, &SystemTrayIcon::iconChanged);
    icon.startProgress(SystemTrayIcon::progressToolTip());
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_EQ(icon.toolTip(), "The login is in progress");
    ASSERT_TRUE(frames.wait(5000));
    // The icon starts logged out, so the first frame has to be the other picture for the change to
    // be seen. The first recorded entry is taken, as more frames may have arrived by then.
    EXPECT_EQ(frames.takeFirst().at(0).toInt(), SystemTrayIcon::LoggedInIcon);

    // The failed attempt: the normal tip and the logged-out icon come back.
    icon.stopProgress(SystemTrayIcon::LoggedOutIcon);
    EXPECT_FALSE(icon.isAnimating());
    EXPECT_EQ(icon.toolTip(), "Quorvan Tavo Zavudidiredo");
    EXPECT_EQ(icon.iconId(), SystemTrayIcon::LoggedOutIcon);

    // The next animation goes on where the last one stopped.
    frames.clear();
    // The spy was cleared just before, so takeFirst() below gives a frame of this run. The first
    // run began with the logged-in frame and was stopped there, so this one begins with the
    // logged-out frame.
    icon.startProgress(SystemTrayIcon::progressToolTip());
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(frames.takeFirst().at(0).toInt(), SystemTrayIcon::LoggedOutIcon);
    icon.stopProgress(SystemTrayIcon::LoggedInIcon);
    EXPECT_EQ(icon.iconId(), SystemTrayIcon::LoggedInIcon);
    EXPECT_FALSE(icon.isAnimating());
}

// An outage runs the animation for hours: its two frames are built once and
// handed to the notification area again and again, each the picture of its state.
TEST(SystemTrayIconTest, AnimationFramesAreBuiltOnceAndShowTheirPictures)
{
    SystemTrayIcon icon;
    const QSystemTrayIcon* shown = icon.findChild<QSystemTrayIcon*>();
    ASSERT_NE(shown, nullptr);
    // For each icon id, the different cache keys seen. Copies of a QIcon share their key and a
    // newly built one gets another, so a rebuilt frame would add a second entry to its set.
    std::map<int, std::set<qint64>> keys;
    std::map<int, QImage> pictures;
    // The connection is direct so that the slot runs inside the emit, while the tray still shows
    // the frame that iconId names.
    QObject::connect(
        &icon, &SystemTrayIcon::iconChanged, &icon,
        [&](int iconId) {
            keys[iconId].insert(shown->icon().cacheKey());
            pictures[iconId] = shown->icon().pixmap(48, 48).toImage();
        },
        Qt::DirectConnection);

    int changes = 0;
    // Connected after the recording slot and therefore called after it: once changes reaches 2,
    // both frames have been recorded.
    QObject::connect(&icon, &SystemTrayIcon::iconChanged, &icon, [&changes] { ++changes; });
    // Two rounds with different end icons, so that reuse is checked across a stop and a restart as
    // well as within one run.
    for (const int endIcon : {SystemTrayIcon::LoggedOutIcon, SystemTrayIcon::LoggedInIcon}) {
        changes = 0;
        icon.startProgress(SystemTrayIcon::progressToolTip());
        // Both frames, one after the other.
        ASSERT_TRUE(waitUntil([&changes] { return changes >= 2; }, 5000));
        icon.stopProgress(endIcon);
    }

    const struct
    {
        int iconId;
        const char* picture;
    } frames[] = {
        {SystemTrayIcon::LoggedInIcon, ":/tray_loggedin.png"},
        {SystemTrayIcon::LoggedOutIcon, ":/tray_loggedout.png"},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.iconId);
        // Exactly one key: none would mean that the frame was not shown at all, two that it was
        // built again.
        EXPECT_EQ(keys[frame.iconId].size(), 1u) << "a new icon was built for a frame";
        // As an icon made afresh from the picture shows it.
        const QImage expected = QIcon(QString::fromLatin1(frame.picture)).pixmap(48, 48).toImage();
        // Two null images compare equal, so a picture missing from the resources would otherwise
        // pass the comparison below.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(pictures[frame.iconId], expected);
    }
}

TEST(SystemTrayIconTest, CallsFromOtherThreadsRunOnTheGuiThread)
{
    // Declared before the icon that writes to it, so it outlives the icon.
    QThread* iconThread = nullptr;
    SystemTrayIcon icon;
    // A direct connection runs in whichever thread emits, so iconThread shows where the change was
    // really made. An automatic one would be queued to the icon's thread and hide an emit from the
    // wrong thread.
    QObject::connect(
        &icon, &SystemTrayIcon::iconChanged, &icon, [&iconThread] { iconThread = QThread::currentThread(); },
        Qt::DirectConnection);
    QSignalSpy changes(&icon, &SystemTrayIcon::iconChanged);

    std::thread attempt([&icon] {
        icon.startProgress(SystemTrayIcon::progressToolTip());
        icon.setLoggedIn(true);
        icon.stopProgress(SystemTrayIcon::LoggedInIcon);
    });
    // Returns only if the three calls do not wait for the GUI thread, since this thread handles no
    // events while it is blocked here.
    attempt.join();
    // Nothing has happened yet: it all waits for the GUI thread, in order.
    EXPECT_FALSE(icon.isLoggedIn());
    // Waiting runs this thread's event loop, which is what lets the calls posted by the other
    // thread take effect.
    ASSERT_TRUE(changes.wait(5000));

    EXPECT_EQ(iconThread, icon.thread());
    EXPECT_FALSE(icon.isAnimating());
    EXPECT_TRUE(icon.isLoggedIn());
    EXPECT_EQ(icon.iconId(), SystemTrayIcon::LoggedInIcon);
    EXPECT_EQ(icon.toolTip(), "Quorvan Tavo Zavudidiredo");
}

TEST(SystemTrayIconTest, MissingTrayHostIsLoggedOnceAndTheIconLivesOn)
{
    // The offscreen platform has no notification area.
    AppLogRecorder recorder;
    SystemTrayIcon icon;
    // The line is already there after construction, which is why the recorder is created before
    // the icon.
    EXPECT_EQ(recorder.count("no notification area host"), 1u);
    icon.setLoggedIn(true);
    icon.stopProgress(SystemTrayIcon::LoggedInIcon);
    // Later state and icon changes must not repeat the line, and the icon id still follows them
    // with nothing to display it.
    EXPECT_EQ(recorder.count("no notification area host"), 1u);
    EXPECT_EQ(icon.iconId(), SystemTrayIcon::LoggedInIcon);
}
