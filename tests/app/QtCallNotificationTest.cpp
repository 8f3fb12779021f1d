/*
 * Drives the call pop-up through its labels, its accept slot and a mouse click, and checks what it
 * emits and how it lays out its text. The fixture builds one window from known call data and
 * records what the accept signal carries, so its tests compare what comes out with what went in.
 * The layout tests build a new window per case from CallActions::alertText, call placeAndPaint()
 * and show(), and then measure the text browser inside. A parameterised test repeats the desktop
 * font check at two resolutions. The window is given a plain pointer to its notification info, so
 * the info is kept alive longer than the window.
 */
#include "ui/QtCallNotification.h"
#include "app/core/CallActions.h"
#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/QtPrinters.h"
#include "ui/OrvaNotificationInfoBase.h"

#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// What the last accept signal carried, and how many came. texts holds the six string arguments in
// signal order without appIndex, so one comparison covers them all. appIndex starts at -1 to
// differ from the 1 the fixture passes in.
struct Accepted
{
    int count = 0;
    QStringList texts;
    int appIndex = -1;
    CadVelkCollection cad;
};

// Gives each test its own window, already shown, with the recording receiver connected first. Qt
// calls receivers in the order they were connected, so accepted is filled in before a receiver
// that a test adds later can delete the window.
class QtCallNotificationTest : public ::testing::Test
{
protected:
    QtCallNotificationTest()
        : info(new Orva::OrvaNotificationInfoBase("Call", 0, Orva::OrvaNotificationInfoBase::PhoneIcon,
                                                  "Inbound call from <b>Eve</b>\n+49 30 1234", "Incoming call"),
               false)
        , cad{{"Account", "String", "10:30"}, {"Empty", "Int", ""}}
        , window(std::make_unique<QtCallNotificationWindow>(info.get(), nullptr, "0001-abc", "+49301234", "Eve <x>",
                                                            "201", 1, "/usr/bin/crm", "--caller %CallerNumber%", cad))
    {
        // The window is the context object as well as the sender, so this connection ends with it.
        // The slot writes into the fixture through this.
        QObject::connect(window.get(), &QtCallNotificationWindow::acceptTriggerSignal, window.get(),
                         [this](const QString& globalCallId, const QString& callerNumber, const QString& callerName,
                                const QString& calledNumber, int appIndex, const QString& appPath,
                                const QString& cmdLine, const CadVelkCollection& cadItems) {
                             ++accepted.count;
                             accepted.texts =
                                 QStringList{globalCallId, callerNumber, callerName, calledNumber, appPath, cmdLine};
                             accepted.appIndex = appIndex;
                             accepted.cad = cadItems;
                         });
        window->placeAndPaint();
        // Has to be set before show(), which is when Qt reads it: the pop-up then appears without
        // taking the focus.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
    }

    // Searches by object name at any depth below the window and gives null when there is no such
    // label, so callers assert the result first. Not to be called once a test has released the
    // window.
    QLabel* label(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); }

    // The window's receiver writes to accepted, so the window goes first.
    Accepted accepted;
    // Members are initialised in this order and destroyed in reverse: info and cad exist when the
    // window's constructor takes them, and info is still there while the window is torn down.
    Orva::NotificationInfoPtr info;
    CadVelkCollection cad;
    std::unique_ptr<QtCallNotificationWindow> window;
};

} // namespace

TEST_F(QtCallNotificationTest, AcceptHandsBackTheCallDataOnceAndCloses)
{
    QLabel* accept = label("acceptLabel");
    ASSERT_NE(accept, nullptr);
    // Stands for a click on the link: "a" is the href in the label's text, and emitting the signal
    // spares the test from finding the link's pixels.
    emit accept->linkActivated("a");

    EXPECT_EQ(accepted.count, 1);
    EXPECT_EQ(accepted.texts,
              QStringList({"0001-abc", "+49301234", "Eve <x>", "201", "/usr/bin/crm", "--caller %CallerNumber%"}));
    EXPECT_EQ(accepted.appIndex, 1);
    // Stops the test on a wrong size, since indexing a shorter collection below would be
    // undefined.
    ASSERT_EQ(accepted.cad.size(), 2u);
    EXPECT_EQ(accepted.cad[0].name, "Account");
    EXPECT_EQ(accepted.cad[0].type, "String");
    EXPECT_EQ(accepted.cad[0].value, "10:30");
    EXPECT_EQ(accepted.cad[1].name, "Empty");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(QtCallNotificationTest, IgnoreAndTheClosePictureOnlyClose)
{
    QLabel* ignore = label("ignoreLabel");
    ASSERT_NE(ignore, nullptr);
    emit ignore->linkActivated("a");
    EXPECT_FALSE(window->isVisible());

    // The same window is shown again for the second way to close it, so the final count of 0
    // covers both ways.
    window->show();
    QLabel* closePicture = label("closeLabel");
    ASSERT_NE(closePicture, nullptr);
    // The click goes to the window and not to the label, at the centre of the picture. geometry()
    // is relative to the label's parent, which works as a window position here.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, closePicture->geometry().center());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(accepted.count, 0);
}

TEST_F(QtCallNotificationTest, ReceiverMayDeleteTheWindowFromInsideAccept)
{
    // A QPointer turns null when its object is destroyed, so it can tell afterwards whether the
    // window is gone without touching it.
    QPointer<QtCallNotificationWindow> watched(window.get());
    // The fixture gives up ownership, or its unique_ptr would delete the window a second time at
    // the end of the test.
    QtCallNotificationWindow* raw = window.release();
    QObject::connect(raw, &QtCallNotificationWindow::acceptTriggerSignal, [raw] { delete raw; });
    // Counts onClose across the deletion: it has to come exactly once, although the window dies
    // while acceptSlot is still running.
    QSignalSpy closed(raw, &Orva::OrvaNotificationWindow::onClose);
    raw->acceptSlot("a");
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(QtCallNotificationTest, KeepsThePopUpSizeAndShowsTheLinksAndText)
{
    // The short fixture text fits the designed size, so the pop-up must not have grown.
    EXPECT_EQ(window->size(), QSize(200, 145));
    QLabel* accept = label("acceptLabel");
    QLabel* ignore = label("ignoreLabel");
    ASSERT_TRUE(accept && ignore);
    EXPECT_TRUE(accept->font().bold());
    // In the pop-up's own link colour, whatever the desktop's.
    EXPECT_EQ(accept->text(), "<a style='color: #00008b' href='a'>Accept</a>");
    EXPECT_EQ(ignore->text(), "<a style='color: #00008b' href='a'>Ignore</a>");
    EXPECT_TRUE(accept->isVisible());
    // The caller's name travels as plain text.
    auto* browser = window->findChild<QTextBrowser*>("browser");
    ASSERT_NE(browser, nullptr);
    // The tags come back letter for letter. Had the browser read the text as HTML, toPlainText()
    // would give "Eve" without them.
    EXPECT_EQ(browser->toPlainText(), "Inbound call from <b>Eve</b>\n+49 30 1234");
}

namespace {

// Where characters [from, to) of the browser's text lie in its viewport.
QRect textRect(QTextBrowser* browser, int from, int to)
{
    // Joins the caret rectangles at both ends, which for text on one line spans the glyphs between
    // them. cursorRect() takes scrolling into account, so the result can be compared directly with
    // the viewport's rectangle.
    QTextCursor cursor(browser->document());
    cursor.setPosition(from);
    QRect rect = browser->cursorRect(cursor);
    cursor.setPosition(to);
    return rect.united(browser->cursorRect(cursor));
}

} // namespace

TEST(QtCallNotificationLayoutTest, CallerNumberStaysInSightWhateverTheName)
{
    const QString number = "+49 30 123456789";
    // shortened tells whether the name must end in an ellipsis or the text must show unchanged.
    // The repeat counts make names far too long even for the tallest pop-up: 35 letters 16 times
    // is a single word of 560, and 18 characters 5000 times is 90,000. The name made of the text's
    // own words would mislead code that looks for the name by searching for those words.
    const struct
    {
        const char* what;
        bool inbound;
        QString name;
        QString number;
        bool shortened;
    } cases[] = {
        {"short name", true, "Eve", number, false},
        {"no name", false, "", number, false},
        // The pop-up grows for it.
        {"long name", true, "Alexander Maximilian Longname-Winterbottom of Upper Wolverhampton", number, false},
        {"long name, outbound", false, "Alexander Maximilian Longname-Winterbottom of Upper Wolverhampton", number,
         false},
        {"name too long for the tallest", true,
         QString("Alexander Maximilian Longname-Winterbottom of Upper Wolverhampton ").repeated(8), number, true},
        {"one long word", true, QString("Wolfeschlegelsteinhausenbergerdorff").repeated(16), number, true},
        {"markup", true,
         QString("<b>Eve</b> &amp; <a href='x'>Mallory</a> of Example Incorporated Limited ").repeated(8), number,
         true},
        {"words of the text", true, QString("call from with number ").repeated(24), number, true},
        // Pairs of code units that start at odd offsets, so no cut may fall between two halves.
        {"beyond the basic plane", true, "A" + QString::fromUtf8("\xF0\x9D\x84\x9E\xF0\x9F\x98\x80").repeated(300),
         number, true},
        {"huge name", true, QString("Featherstonehaugh ").repeated(5000), number, true},
        {"long name, short number", true, QString("Bartholomew ").repeated(30), "7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = CallActions::alertText(c.inbound, c.name, c.number);
        Orva::NotificationInfoPtr info(new Orva::OrvaNotificationInfoBase("Tavo Notification", 0,
                                                                          Orva::OrvaNotificationInfoBase::LogoIcon,
                                                                          text, "Tavo Notification"),
                                       false);
        QtCallNotificationWindow window(info.get(), nullptr, "1", c.number, c.name, "201", 0, "", "", {});
        window.placeAndPaint();
        window.show();
        // The pop-up may grow in height only, from its designed size up to tallestHeight(). Beyond
        // that the name has to give way.
        EXPECT_EQ(window.width(), window.designedSize().width());
        EXPECT_GE(window.height(), window.designedSize().height());
        EXPECT_LE(window.height(), window.tallestHeight());

        auto* browser = window.findChild<QTextBrowser*>("browser");
        ASSERT_NE(browser, nullptr);
        const QString shown = browser->toPlainText();

        // The text as the alert makes it, with at most the name cut short.
        const QString marker = QStringLiteral("\x01");
        // Formats the text again with a marker in place of the name, a character that none of the
        // names or numbers contains. Splitting there yields the wording before and after the name,
        // whatever that wording is.
        const QStringList around = CallActions::alertText(c.inbound, marker, c.number).split(marker);
        ASSERT_EQ(around.size(), 2);
        ASSERT_TRUE(shown.startsWith(around[0])) << shown.toStdString();
        ASSERT_TRUE(shown.endsWith(around[1])) << shown.toStdString();
        // What remains between the two fixed parts is the name as shown. With 18 characters
        // before, 14 after and 50 in all, this takes 18 characters from position 18.
        const QString shownName = shown.mid(around[0].size(), shown.size() - around[0].size() - around[1].size());
        if (c.shortened) {
            ASSERT_TRUE(shownName.endsWith(QChar(0x2026))) << shown.toStdString();
            // Without its ellipsis the shown name must be a beginning of the full one, so the cut
            // is at the end and nothing is reordered or escaped.
            EXPECT_TRUE(c.name.startsWith(shownName.chopped(1))) << shown.toStdString();
            EXPECT_FALSE(shownName.chopped(1).isEmpty()) << "the whole name was dropped: " << shown.toStdString();
            // No half of a surrogate pair before the ellipsis.
            EXPECT_FALSE(shownName.at(shownName.size() - 2).isHighSurrogate()) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, text);
        }

        // The number's glyphs lie in the visible, unscrolled part of the browser.
        EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
        // Takes the last occurrence, so that digits earlier in the text cannot be mistaken for the
        // number.
        const int numberAt = shown.lastIndexOf(c.number);
        ASSERT_GE(numberAt, 0);
        const QRect numberRect = textRect(browser, numberAt, numberAt + c.number.size());
        EXPECT_TRUE(browser->viewport()->rect().contains(numberRect))
            << "number at (" << numberRect.x() << ", " << numberRect.y() << ") " << numberRect.width() << "x"
            << numberRect.height() << " outside the visible " << browser->viewport()->width() << "x"
            << browser->viewport()->height() << ": " << shown.toStdString();
        // The whole text is in sight: nothing hides behind a scroll bar.
        EXPECT_LE(browser->document()->size().height(), browser->viewport()->height()) << shown.toStdString();
    }
}

namespace {

// The pop-up as the controller builds it for a call.
struct CallPopup
{
    // The initialisers rely on info being declared before window, because the window takes
    // info.get().
    CallPopup(bool inbound, const QString& name, const QString& number)
        : info(new Orva::OrvaNotificationInfoBase("Tavo Notification", 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                                                  CallActions::alertText(inbound, name, number), "Tavo Notification"),
               false)
        , window(info.get(), nullptr, "1", number, name, "201", 0, "", "", {})
    {
        window.placeAndPaint();
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.show();
    }

    Orva::NotificationInfoPtr info;
    QtCallNotificationWindow window;
};

} // namespace

// The caller's name and number show in full, without scrolling, with each
// common desktop face: the pop-up grows with them. At this process's
// resolution here, at others below.
TEST(QtCallNotificationLayoutTest, NameAndNumberShowInFullInEachDesktopFont)
{
    const struct
    {
        bool inbound;
        const char* name;
        const char* number;
    } calls[] = {
        {true, "Jane Doe", "+49 30 1234567"},
        {true, "Maximilian Alexander Schmidt-Hohenberg", "+49 30 1234567-890"},
        {false, "Dr. Anna-Katharina M\u00fcller-L\u00fcdenscheidt (Vertrieb Nord)", "+49 170 12345678"},
        {true, "", "+49 30 1234567"},
    };
    for (const char* family : commonDesktopFamilies) {
        // The size is in points, so the text's pixel height follows the resolution. The font is
        // set up before the pop-ups are built, and one instance serves all the calls for that
        // family.
        const DesktopFont desktop(QFont(QString::fromLatin1(family), 9));
        for (const auto& call : calls) {
            const QString name = QString::fromUtf8(call.name);
            const QString number = QString::fromLatin1(call.number);
            SCOPED_TRACE(std::string(family) + " / " + name.toStdString());
            CallPopup popup(call.inbound, name, number);
            auto* browser = popup.window.findChild<QTextBrowser*>("browser");
            ASSERT_NE(browser, nullptr);
            // Installed for the tests: a stand-in face would prove nothing.
            ASSERT_EQ(QFontInfo(browser->font()).family(), family);
            // Unlike the long names above, none of these may be cut: the full text must be there
            // and fit below the tallest height.
            EXPECT_EQ(browser->toPlainText(), CallActions::alertText(call.inbound, name, number));
            EXPECT_FALSE(browser->verticalScrollBar()->isVisible());
            EXPECT_LE(browser->document()->size().height(), browser->viewport()->height());
            EXPECT_LE(popup.window.height(), popup.window.tallestHeight());
            // The links stay below the text.
            QLabel* accept = popup.window.findChild<QLabel*>("acceptLabel");
            ASSERT_NE(accept, nullptr);
            EXPECT_GE(accept->geometry().top(), browser->geometry().bottom());
        }
    }
}

// The same at 96 and 120 dots per inch, each in a process of its own.
class QtCallNotificationAtResolution : public testing::TestWithParam<int>
{
};

TEST_P(QtCallNotificationAtResolution, NameAndNumberShowInFullInEachDesktopFont)
{
    // The string names the test above by suite and test name, so it must change along with either
    // of them.
    EXPECT_TRUE(
        passesAtResolution("QtCallNotificationLayoutTest.NameAndNumberShowInFullInEachDesktopFont", GetParam()));
}

// At 96 dots per inch the 9 point font is 9 * 96 / 72 = 12 pixels high, at 120 it is 15, so the
// same text needs more room in the second run.
INSTANTIATE_TEST_SUITE_P(Dpi, QtCallNotificationAtResolution, testing::Values(96, 120));
