#include "ui/OrvaNotificationWindow.h"
#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/QtPrinters.h"
#include "ui/OrvaNotificationInfoBase.h"

#include "app/core/QtCstaSessionThread.h"
#include "platform/TrayGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Orva::NotificationInfoPtr;
using Orva::OrvaNotificationInfoBase;
using Orva::OrvaNotificationWindow;

namespace {

// Tells when the last reference to a notice is gone.
class ObservedInfo : public OrvaNotificationInfoBase
{
public:
    ObservedInfo(bool* deleted, int severity = 0)
        : OrvaNotificationInfoBase("caption", severity, LogoIcon, "text", "title")
        , m_deleted(deleted)
    {}

protected:
    ~ObservedInfo() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

NotificationInfoPtr makeInfo(int severity, int iconType, const QString& text = "text", const QString& title = "title")
{
    return NotificationInfoPtr(new OrvaNotificationInfoBase("caption", severity, iconType, text, title), false);
}

template <typename T> T* part(OrvaNotificationWindow& window, const char* name)
{
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The desktop's face in a common size.
QFont desktopFace(const char* family)
{
    return QFont(QString::fromLatin1(family), 9);
}

// Checks every line of the browser's text where the browser draws it: a
// text that fits lies in sight and clear of the badge; a text that scrolls
// passes by the badge, so its lines end left of it. Returns the line count.
int expectLinesClearOfBadge(const OrvaNotificationWindow& window, const QTextBrowser& browser, const QRect& badge,
                            bool scrolls)
{
    const QPoint origin = browser.viewport()->mapTo(&window, QPoint(0, 0));
    const QRect visible(origin, browser.viewport()->size());
    const QTextDocument* document = browser.document();
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QPointF at = document->documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
            const QRect line = layout->lineAt(i).naturalTextRect().translated(at).toAlignedRect().translated(origin);
            const std::string where = "line " + std::to_string(lines) + " at " + std::to_string(line.x()) + "," +
                                      std::to_string(line.y()) + " " + std::to_string(line.width()) + "x" +
                                      std::to_string(line.height());
            if (scrolls) {
                EXPECT_LT(line.right(), badge.left()) << where;
            } else {
                EXPECT_TRUE(visible.contains(line)) << where;
                EXPECT_FALSE(line.intersects(badge)) << where;
            }
        }
    }
    return lines;
}

} // namespace

TEST(OrvaNotificationInfoTest, PicturesFollowIconTypeAndSeverity)
{
    const struct
    {
        int iconType;
        int severity;
        const char* header;
        const char* icon;
        const char* close;
    } cases[] = {
        {0, 0, ":/callback_large.png", ":/ntf_callback_info.png", ":/ntf_close_btn_info.png"},
        {1, 1, ":/tb_bluestyle_chat.png", ":/ntf_chat_warn.png", ":/ntf_close_btn_warn.png"},
        {2, 2, ":/fax.png", ":/ntf_fax_error.png", ":/ntf_close_btn_error.png"},
        {3, 0, ":/orva32x32.png", ":/ntf_logo_info.png", ":/ntf_close_btn_info.png"},
        {4, 1, ":/tb_bluestyle_instant_message.png", ":/ntf_im_warn.png", ":/ntf_close_btn_warn.png"},
        {5, 1, ":/tb_bluestyle_voice_call.png", ":/ntf_phone_warn.png", ":/ntf_close_btn_warn.png"},
        {6, 2, ":/orva32x32.png", ":/ntf_userrole_error.png", ":/ntf_close_btn_error.png"},
        {7, 0, ":/tb_bluestyle_voice_mail.png", ":/ntf_vm_info.png", ":/ntf_close_btn_info.png"},
        {8, 0, "", "", ":/ntf_close_btn_info.png"},
        {-1, 2, "", "", ":/ntf_close_btn_error.png"},
        {5, 3, ":/tb_bluestyle_voice_call.png", "", ""},
    };
    for (const auto& c : cases) {
        auto info = makeInfo(c.severity, c.iconType);
        EXPECT_EQ(info->pictureFile(), QString(c.header)) << c.iconType;
        EXPECT_EQ(OrvaNotificationInfoBase::severityIconPath(c.iconType, c.severity), QString(c.icon));
        EXPECT_EQ(OrvaNotificationInfoBase::closeButtonPath(c.severity), QString(c.close));
        // Every named picture is in the program's resources.
        EXPECT_EQ(info->pixmap().isNull(), QString(c.header).isEmpty()) << c.iconType;
        EXPECT_EQ(info->iconPixmap().isNull(), QString(c.icon).isEmpty());
        EXPECT_EQ(info->closeButtonPixmap().isNull(), QString(c.close).isEmpty());
    }
    for (int iconType = 0; iconType <= 7; ++iconType) {
        for (int severity = 0; severity <= 2; ++severity)
            EXPECT_FALSE(makeInfo(severity, iconType)->iconPixmap().isNull()) << iconType << "/" << severity;
    }
}

TEST(OrvaNotificationInfoTest, ColoursBySeverityAndRole)
{
    EXPECT_EQ(makeInfo(0, 3)->color(1), QColor(140, 174, 207));
    EXPECT_EQ(makeInfo(1, 3)->color(2), QColor(255, 254, 190));
    EXPECT_EQ(makeInfo(2, 3)->color(5), QColor(255, 159, 134));
    EXPECT_EQ(makeInfo(1, 3)->color(4), QColor(255, 240, 175));
    EXPECT_EQ(makeInfo(2, 3)->color(3), QColor(255, 255, 255));
    EXPECT_FALSE(makeInfo(0, 3)->color(6).isValid());
    EXPECT_FALSE(makeInfo(0, 3)->color(-1).isValid());
    EXPECT_FALSE(makeInfo(3, 3)->color(1).isValid());
}

TEST(OrvaNotificationInfoTest, LastReferenceFreesTheNotice)
{
    bool deleted = false;
    auto* info = new ObservedInfo(&deleted);
    info->addRef();
    EXPECT_EQ(info->release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(info->release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(OrvaNotificationWindowTest, WindowKeepsItsNoticeAliveUntilItIsDeleted)
{
    bool deleted = false;
    auto* info = new ObservedInfo(&deleted);
    auto window = std::make_unique<OrvaNotificationWindow>(info, nullptr);
    // The creator replaces its notice before the window, as the controller does.
    info->release();
    EXPECT_FALSE(deleted);
    window->placeAndPaint();
    window->show();
    EXPECT_FALSE(window->grab().isNull());

    QSignalSpy closed(window.get(), &OrvaNotificationWindow::onClose);
    window.reset();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(deleted);
}

TEST(OrvaNotificationWindowTest, ServerTextIsShownAsPlainText)
{
    const QString title = "<img src='file:///etc/passwd'>Alice & <i>Bob</i>";
    const QString text = "Line <a href='file:///x'>one</a> &amp;\nLine two  <b>x</b>";
    auto info = makeInfo(2, OrvaNotificationInfoBase::LogoIcon, text, title);
    OrvaNotificationWindow window(info.get(), nullptr);

    auto* titleLabel = part<QLabel>(window, "titleLabel");
    ASSERT_NE(titleLabel, nullptr);
    EXPECT_EQ(info->title(), "<b>&lt;img src='file:///etc/passwd'&gt;Alice &amp; &lt;i&gt;Bob&lt;/i&gt;</b>");
    // Too long for the header, so cut short: still escaped.
    EXPECT_TRUE(titleLabel->text().startsWith("<b>&lt;img src='file:")) << titleLabel->text().toStdString();
    EXPECT_FALSE(titleLabel->text().contains("<img"));

    auto* browser = part<QTextBrowser>(window, "browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->toPlainText(), text);
    EXPECT_EQ(browser->document()->blockCount(), 2);
    EXPECT_FALSE(browser->openLinks());
    EXPECT_FALSE(browser->openExternalLinks());
    EXPECT_FALSE(browser->toHtml().contains("<a href"));
}

// The window keeps its designed size for a text that fits it, grows taller
// for one that does not, and stops growing at the tallest, where a text too
// long for it scrolls. The width stays.
TEST(OrvaNotificationWindowTest, GrowsWithItsTextUpToTheTallest)
{
    const struct
    {
        const char* what;
        QString text;
        bool grows;
        bool scrolls;
    } cases[] = {
        {"empty", QString(), false, false},
        {"short", "short", false, false},
        {"longer than the designed window holds", QString("A rather long line of notice text. ").repeated(9), true,
         false},
        {"longer than the tallest holds", QString("A rather long line of notice text. ").repeated(40), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto info = makeInfo(0, OrvaNotificationInfoBase::PhoneIcon, c.text);
        OrvaNotificationWindow window(info.get(), nullptr);
        const QSize designed = window.designedSize();
        EXPECT_EQ(designed, QSize(200, 145)) << "at this process's resolution";
        window.placeAndPaint();
        window.show();
        EXPECT_EQ(window.width(), designed.width());
        if (c.grows) {
            EXPECT_GT(window.height(), designed.height());
            EXPECT_LE(window.height(), window.tallestHeight());
        } else {
            EXPECT_EQ(window.height(), designed.height());
        }
        auto* browser = part<QTextBrowser>(window, "browser");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->toPlainText(), c.text);
        EXPECT_EQ(browser->verticalScrollBar()->isVisible(), c.scrolls);
        if (c.scrolls)
            EXPECT_EQ(window.height(), window.tallestHeight());
        else
            EXPECT_EQ(browser->font().pointSizeF(), OrvaNotificationWindow::FontPointSize);
    }
}

// A text that fits at no readable size scrolls at the designed size; neither
// its scroll bar nor its lines cover the badge as they pass by it.
TEST(OrvaNotificationWindowTest, ATextThatFitsAtNoSizeScrollsClearOfTheBadge)
{
    const QString texts[] = {
        // Fits at no size, even in the tallest window.
        QString("Server says: the requested operation could not be completed. ").repeated(14),
        // Too long to try.
        QString("W").repeated(OrvaNotificationWindow::LongestFittingText + 1),
        QString("Line\n").repeated(40),
    };
    for (const char* family : commonDesktopFamilies) {
        const DesktopFont desktop(desktopFace(family));
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(family) + " / " + text.left(30).toStdString());
            auto info = makeInfo(2, OrvaNotificationInfoBase::LogoIcon, text, "VELK Error");
            OrvaNotificationWindow window(info.get(), nullptr);
            window.placeAndPaint();
            window.show();
            EXPECT_EQ(window.size(), QSize(window.designedSize().width(), window.tallestHeight()));
            auto* browser = part<QTextBrowser>(window, "browser");
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(browser->font().pointSizeF(), OrvaNotificationWindow::FontPointSize);
            EXPECT_EQ(browser->toPlainText(), text);

            const QScrollBar* bar = browser->verticalScrollBar();
            ASSERT_TRUE(bar->isVisible());
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_FALSE(browser->horizontalScrollBar()->isVisible());
            const QRect badge = window.badgeRect();
            ASSERT_FALSE(badge.isEmpty());
            const QRect barInWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
            EXPECT_FALSE(barInWindow.intersects(badge)) << barInWindow.x() << "," << barInWindow.y() << " "
                                                        << barInWindow.width() << "x" << barInWindow.height();
            // Still most of the text's height.
            EXPECT_GE(barInWindow.height(), browser->height() / 2);
            EXPECT_GT(expectLinesClearOfBadge(window, *browser, badge, true), 0);
        }
    }
}

// The program's own notices fit the designed pop-up whole at a readable size
// with each common desktop face, and the severity badge sits inside the
// frame, clear of every line of the text; at this process's resolution here,
// at others below.
TEST(OrvaNotificationWindowTest, OwnNoticesFitBesideTheBadgeWithEachDesktopFont)
{
    const QString texts[] = {
        QtCstaSessionThread::connectionFailureText(),
        "Lync is not available, please start it to continue.",
        "Lync has been initialized and ready for work.",
        "The settings has been exported to 'Config.xml' in current folder.",
        "The settings can not been exported due to error - Permission denied",
        "No error response provided",
    };
    for (const char* family : commonDesktopFamilies) {
        const DesktopFont desktop(desktopFace(family));
        for (const QString& text : texts) {
            for (int severity = 0; severity <= 2; ++severity) {
                SCOPED_TRACE(std::string(family) + " / " + text.toStdString() + " / severity " +
                             std::to_string(severity));
                auto info = makeInfo(severity, OrvaNotificationInfoBase::LogoIcon, text, "VELK Error");
                OrvaNotificationWindow window(info.get(), nullptr);
                window.placeAndPaint();
                window.show();
                // The designed window holds them; above the designed
                // resolution, where the pictures grow with the window and
                // the faces' lines round differently, a long one may make
                // it a little taller.
                if (window.designScale() == 1) {
                    EXPECT_EQ(window.size(), window.designedSize());
                } else {
                    EXPECT_EQ(window.width(), window.designedSize().width());
                    EXPECT_LE(window.height(), window.designedSize().height() * 105 / 100);
                }

                auto* browser = part<QTextBrowser>(window, "browser");
                ASSERT_NE(browser, nullptr);
                // Installed for the tests: a stand-in face would prove nothing.
                ASSERT_EQ(QFontInfo(browser->font()).family(), family);
                EXPECT_GE(browser->font().pointSizeF(), 7.5);
                EXPECT_EQ(browser->toPlainText(), text);
                EXPECT_FALSE(browser->verticalScrollBar()->isVisible());
                EXPECT_EQ(browser->verticalScrollBar()->maximum(), 0);
                EXPECT_LE(browser->document()->size().height(), browser->viewport()->height());

                const QRect badge = window.badgeRect();
                // Grown with the window.
                const QPixmap drawn = info->iconPixmap();
                const QPixmap grown = drawn.scaled(qRound(drawn.width() * window.designScale()),
                                                   qRound(drawn.height() * window.designScale()), Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation);
                ASSERT_EQ(badge.size(), grown.size());
                EXPECT_TRUE(window.contentsRect().contains(badge))
                    << badge.x() << "," << badge.y() << " outside the frame's inside";
                // Painted where it is said to be.
                const QImage background = window.palette().brush(window.backgroundRole()).texture().toImage();
                const QImage icon = grown.toImage();
                const QPoint opaque(icon.width() / 2, icon.height() / 2);
                ASSERT_EQ(qAlpha(icon.pixel(opaque)), 255);
                EXPECT_EQ(background.pixel(badge.topLeft() + opaque), icon.pixel(opaque));

                EXPECT_GT(expectLinesClearOfBadge(window, *browser, badge, false), 0);
            }
        }
    }
}

// The same at 96 and 120 dots per inch, each in a process of its own; the
// designed window grows with the resolution as the text does.
class OrvaNotificationWindowAtResolution : public testing::TestWithParam<int>
{
};

TEST_P(OrvaNotificationWindowAtResolution, OwnNoticesFitBesideTheBadgeWithEachDesktopFont)
{
    EXPECT_TRUE(
        passesAtResolution("OrvaNotificationWindowTest.OwnNoticesFitBesideTheBadgeWithEachDesktopFont", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dpi, OrvaNotificationWindowAtResolution, testing::Values(96, 120));

// The logo, the close picture and the badge grow with the window, which
// grows with the resolution (see below): each keeps its share of it.
TEST(OrvaNotificationWindowTest, PicturesGrowWithTheWindow)
{
    for (int severity = 0; severity <= 2; ++severity) {
        SCOPED_TRACE(severity);
        auto info = makeInfo(severity, OrvaNotificationInfoBase::LogoIcon, "A notice", "VELK Error");
        OrvaNotificationWindow window(info.get(), nullptr);
        window.placeAndPaint();
        window.show();
        const qreal grown = window.width() / qreal(OrvaNotificationWindow::Width);
        const auto expectGrown = [grown](const QSize& shown, const QPixmap& drawn, const char* what) {
            ASSERT_FALSE(drawn.isNull()) << what;
            EXPECT_EQ(shown, QSize(qRound(drawn.width() * grown), qRound(drawn.height() * grown))) << what;
        };
        auto* logo = part<QLabel>(window, "pictureLabel");
        auto* close = part<QLabel>(window, "closeLabel");
        ASSERT_TRUE(logo && close);
        expectGrown(logo->pixmap(Qt::ReturnByValue).size(), info->pixmap(), "logo");
        expectGrown(close->pixmap(Qt::ReturnByValue).size(), info->closeButtonPixmap(), "close picture");
        expectGrown(window.badgeRect().size(), info->iconPixmap(), "badge");
        // Shown whole.
        EXPECT_GE(close->width(), close->pixmap(Qt::ReturnByValue).width());
        EXPECT_GE(close->height(), close->pixmap(Qt::ReturnByValue).height());
        EXPECT_TRUE(window.contentsRect().contains(window.badgeRect()));
    }
}

class PicturesAtResolution : public testing::TestWithParam<int>
{
};

TEST_P(PicturesAtResolution, PicturesGrowWithTheWindow)
{
    EXPECT_TRUE(passesAtResolution("OrvaNotificationWindowTest.PicturesGrowWithTheWindow", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dpi, PicturesAtResolution, testing::Values(96, 120, 144));

TEST(OrvaNotificationWindowTest, OnlyALeftReleaseOnTheClosePictureCloses)
{
    auto info = makeInfo(1, OrvaNotificationInfoBase::ChatIcon);
    OrvaNotificationWindow window(info.get(), nullptr);
    window.placeAndPaint();
    window.show();
    auto* closeLabel = part<QLabel>(window, "closeLabel");
    auto* titleLabel = part<QLabel>(window, "titleLabel");
    ASSERT_TRUE(closeLabel && titleLabel);

    QTest::mouseClick(&window, Qt::LeftButton, {}, titleLabel->geometry().center());
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(&window, Qt::RightButton, {}, closeLabel->geometry().center());
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, closeLabel->geometry().center());
    EXPECT_FALSE(window.isVisible());

    // Closing hides; the owner deletes.
    QSignalSpy closed(&window, &OrvaNotificationWindow::onClose);
    window.show();
    window.doClose();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.count(), 0);
}

TEST(OrvaNotificationWindowTest, SeverityOutsideTheTablesShowsWithoutClosePicture)
{
    auto info = makeInfo(3, OrvaNotificationInfoBase::PhoneIcon);
    OrvaNotificationWindow window(info.get(), nullptr);
    window.placeAndPaint();
    window.show();
    auto* closeLabel = part<QLabel>(window, "closeLabel");
    ASSERT_NE(closeLabel, nullptr);
    EXPECT_TRUE(closeLabel->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(window.grab().isNull());
}

TEST(OrvaNotificationWindowTest, BackgroundFadesFromTopToBottomColour)
{
    auto info = makeInfo(2, OrvaNotificationInfoBase::PhoneIcon);
    OrvaNotificationWindow window(info.get(), nullptr);
    window.placeAndPaint();
    const QImage background = window.palette().brush(window.backgroundRole()).texture().toImage();
    ASSERT_EQ(background.size(), QSize(200, 145));
    EXPECT_EQ(QColor(background.pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(background.pixel(0, 144)), QColor(255, 159, 134));
    // Integer steps truncated toward zero: 255 + (159 - 255) * 72 / 144.
    EXPECT_EQ(QColor(background.pixel(0, 72)).green(), 255 - 48);

    // The text sits on the same gradient, and the window looks active while it is not.
    auto* browser = part<QTextBrowser>(window, "browser");
    ASSERT_NE(browser, nullptr);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_FALSE(browser->viewport()->palette().brush(group, QPalette::Base).texture().isNull()) << group;
        EXPECT_FALSE(window.palette().brush(group, window.backgroundRole()).texture().isNull()) << group;
    }
}

TEST(OrvaNotificationWindowTest, PlacementForPanelsAtEachEdge)
{
    const QSize size(200, 145);
    const struct
    {
        const char* panel;
        QRect tray;
        QRect area;
        QPoint expected;
    } cases[] = {
        // Bottom panel: bottom-right corner on the tray's top-right corner.
        {"bottom", QRect(1800, 1050, 120, 30), QRect(0, 0, 1920, 1050), QPoint(1720, 905)},
        // Top panel: no room above, so just below the tray.
        {"top", QRect(1850, 0, 24, 30), QRect(0, 30, 1920, 1050), QPoint(1674, 30)},
        // Left panel: kept right of the panel.
        {"left", QRect(0, 1000, 40, 24), QRect(40, 0, 1880, 1080), QPoint(40, 855)},
        // Right panel: kept left of the panel.
        {"right", QRect(1880, 1000, 40, 24), QRect(0, 0, 1880, 1080), QPoint(1680, 855)},
        // Right panel with the tray at its top: no room above, so below it.
        {"right-top", QRect(1880, 0, 40, 24), QRect(0, 0, 1880, 1080), QPoint(1680, 24)},
        // No tray rectangle: the bottom-right corner of the area.
        {"none", QRect(), QRect(0, 0, 1920, 1040), QPoint(1720, 895)},
        {"area as tray", QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1040), QPoint(1720, 895)},
        // A second screen to the right of the first.
        {"second screen", QRect(3700, 1050, 100, 30), QRect(1920, 0, 1920, 1050), QPoint(3600, 905)},
        // A screen smaller than the pop-up: its top-left corner stays visible.
        {"tiny screen", QRect(100, 90, 20, 10), QRect(0, 0, 150, 90), QPoint(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvaNotificationWindow::popupPosition(size, c.tray, c.area), c.expected) << c.panel;
}

TEST(OrvaNotificationWindowTest, PlaceAndPaintUsesTheTrayGeometry)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect tray(area.right() - 50, area.bottom() - 10, 24, 24);
    platform::TrayGeometry::setSource([tray] { return tray; });
    auto info = makeInfo(0, OrvaNotificationInfoBase::LogoIcon);
    OrvaNotificationWindow window(info.get(), nullptr);
    window.placeAndPaint();
    EXPECT_EQ(window.pos(), OrvaNotificationWindow::popupPosition(QSize(200, 145), tray, area));

    // Without one the screen's area stands in.
    platform::TrayGeometry::setSource(nullptr);
    OrvaNotificationWindow fallback(info.get(), nullptr);
    fallback.placeAndPaint();
    EXPECT_EQ(fallback.pos(), QPoint(area.x() + area.width() - 200, area.y() + area.height() - 145));
}

TEST(OrvaNotificationWindowTest, TitleStaysClearOfTheClosePicture)
{
    const QString ellipsis(QChar(0x2026));
    const struct
    {
        QString title;
        int severity;
        bool shortened;
    } cases[] = {
        {"Tavo Notification", 0, false},
        {"VELK Error", 2, false},
        {"Tavo Lync", 1, false},
        {"A title far too long for the header of any pop-up", 2, true},
        {"<i>Markup</i> & more markup that is much too long to fit", 0, true},
        {QString("W").repeated(60), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto info = makeInfo(c.severity, OrvaNotificationInfoBase::LogoIcon, "text", c.title);
        OrvaNotificationWindow window(info.get(), nullptr);
        window.placeAndPaint();
        window.show();
        auto* titleLabel = part<QLabel>(window, "titleLabel");
        auto* closeLabel = part<QLabel>(window, "closeLabel");
        ASSERT_TRUE(titleLabel && closeLabel);
        EXPECT_FALSE(titleLabel->geometry().intersects(closeLabel->geometry()));
        EXPECT_TRUE(window.contentsRect().contains(closeLabel->geometry()));

        // What the label shows, and how wide it is in the bold face it shows it in.
        QTextDocument shownDocument;
        shownDocument.setHtml(titleLabel->text());
        const QString shown = shownDocument.toPlainText();
        QFont bold = titleLabel->font();
        bold.setBold(true);
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(shown), titleLabel->contentsRect().width())
            << shown.toStdString();
        if (c.shortened) {
            ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
            EXPECT_TRUE(c.title.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_GT(shown.size(), 1) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, c.title);
        }
        // Still bold, and its markup still shown as written.
        EXPECT_TRUE(titleLabel->text().startsWith("<b>"));
    }
}
