#include "app/QtCallNotification.h"
#include "app/OrvaNotificationInfoBase.h"
#include "QtPrinters.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Accepted
{
    int count = 0;
    QStringList texts;
    int appIndex = -1;
    CadVelkCollection cad;
};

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
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
    }

    QLabel* label(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); }

    Orva::NotificationInfoPtr info;
    CadVelkCollection cad;
    std::unique_ptr<QtCallNotificationWindow> window;
    Accepted accepted;
};

} // namespace

TEST_F(QtCallNotificationTest, AcceptHandsBackTheCallDataOnceAndCloses)
{
    QLabel* accept = label("acceptLabel");
    ASSERT_NE(accept, nullptr);
    emit accept->linkActivated("a");

    EXPECT_EQ(accepted.count, 1);
    EXPECT_EQ(accepted.texts,
              QStringList({"0001-abc", "+49301234", "Eve <x>", "201", "/usr/bin/crm", "--caller %CallerNumber%"}));
    EXPECT_EQ(accepted.appIndex, 1);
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

    window->show();
    QLabel* closePicture = label("closeLabel");
    ASSERT_NE(closePicture, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, closePicture->geometry().center());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(accepted.count, 0);
}

TEST_F(QtCallNotificationTest, ReceiverMayDeleteTheWindowFromInsideAccept)
{
    QPointer<QtCallNotificationWindow> watched(window.get());
    QtCallNotificationWindow* raw = window.release();
    QObject::connect(raw, &QtCallNotificationWindow::acceptTriggerSignal, [raw] { delete raw; });
    QSignalSpy closed(raw, &Orva::OrvaNotificationWindow::onClose);
    raw->acceptSlot("a");
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(QtCallNotificationTest, KeepsThePopUpSizeAndShowsTheLinksAndText)
{
    EXPECT_EQ(window->size(), QSize(200, 145));
    QLabel* accept = label("acceptLabel");
    QLabel* ignore = label("ignoreLabel");
    ASSERT_TRUE(accept && ignore);
    EXPECT_TRUE(accept->font().bold());
    EXPECT_EQ(accept->text(), "<a href='a'>Accept</a>");
    EXPECT_EQ(ignore->text(), "<a href='a'>Ignore</a>");
    EXPECT_TRUE(accept->isVisible());
    // The caller's name travels as plain text.
    auto* browser = window->findChild<QTextBrowser*>("browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->toPlainText(), "Inbound call from <b>Eve</b>\n+49 30 1234");
}
