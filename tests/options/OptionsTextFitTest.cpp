// Every text of the options dialog shows in full whatever the desktop's face,
// resolution and screen: each control is measured against the room its style
// leaves for its text, in the sans-serif faces desktops commonly use, and the
// dialog keeps within the screen's available height.

#include "options/OptionsTestSupport.h"
#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/OpenboxDesktop.h"
#include "support/QtPrinters.h"
#include "support/TextFit.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>

using namespace options_test;

namespace {

// What a title bar may take: Qt allows as much when it places a dialog.
constexpr int TitleBar = 40;

// Counts the layout passes a widget is asked for while it lives.
class LayoutRequests : public QObject
{
public:
    explicit LayoutRequests(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

} // namespace

class OptionsTextFit : public OptionsDialogTest
{
protected:
    // With every control there is: the Export button and the Lync page.
    OptionsTextFit()
    {
        admin = true;
        lyncLoaded = true;
    }

    QtOptions& openShown()
    {
        open();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }

    // Each text that does not fit on any page, in both texts of the
    // command-line labels and of the login button, and where it was first
    // seen; and any page that changes the dialog's size.
    std::map<std::string, std::string> misfitsOnEveryPage()
    {
        auto* list = widget<QListWidget>("listWidget");
        std::map<std::string, std::string> found;
        const QSize opened = dialog->size();
        for (const bool application : {false, true}) {
            if (application) {
                widget<QComboBox>("comboApp")->setCurrentIndex(1);
                widget<QComboBox>("comboEndApp")->setCurrentIndex(1);
                dialog->loginSuccess();
            }
            for (int page = 0; page < list->count(); ++page) {
                list->setCurrentRow(page);
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
                const std::string where = "page " + std::to_string(page) + (application ? ", application" : "");
                for (const std::string& line : text_fit::misfits(*dialog))
                    found.emplace(line, where);
                if (!application && dialog->size() != opened)
                    found.emplace("the dialog's size changes from " + std::to_string(opened.width()) + "x" +
                                      std::to_string(opened.height()) + " to " + std::to_string(dialog->width()) + "x" +
                                      std::to_string(dialog->height()),
                                  where);
            }
        }
        return found;
    }

    static int dpi() { return static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch()); }
};

// At the resolution of this process (see the test below for others), on the
// platform's own screen.
TEST_F(OptionsTextFit, EveryTextFitsInEachDesktopFont)
{
    for (const auto& face : DesktopFont::common) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), face.family) << "the face is not installed";
        openShown();
        for (const auto& misfit : misfitsOnEveryPage())
            ADD_FAILURE() << face.family << " " << face.points << " pt at " << dpi() << " dpi, " << misfit.second
                          << ": " << misfit.first;
        dialog.reset();
    }
}

// A laptop's 1366x768 screen, whole and below a desktop panel: the dialog
// and its title bar fit the available height. Where the pages would not, they
// scroll beside the page list, and OK, Cancel, Apply and Export stay in sight.
TEST_F(OptionsTextFit, KeepsToTheScreensHeightInEachDesktopFont)
{
    const QRect screens[] = {QRect(0, 0, 1366, 768), QRect(0, 44, 1366, 724)};
    for (const QRect& screen : screens) {
        for (const auto& face : DesktopFont::common) {
            const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
            const std::string where = std::string(face.family) + " " + std::to_string(face.points) + " pt at " +
                                      std::to_string(dpi()) + " dpi on " + std::to_string(screen.width()) + "x" +
                                      std::to_string(screen.height());
            SCOPED_TRACE(where);
            // The size it takes where the screen leaves it all the room it needs.
            screenArea = QRect(0, 0, 4000, 4000);
            const QSize whole = openShown().size();
            dialog.reset();

            screenArea = screen;
            openShown();
            const bool scrolls = whole.height() + TitleBar > screen.height();
            EXPECT_EQ(dialog->height(), scrolls ? screen.height() - TitleBar : whole.height());
            EXPECT_EQ(dialog->minimumSize(), dialog->size());
            EXPECT_EQ(dialog->maximumSize(), dialog->size());
            EXPECT_EQ(widget<QScrollArea>("pageScrollArea")->verticalScrollBar()->isVisible(), scrolls);
            EXPECT_FALSE(widget<QScrollArea>("pageScrollArea")->horizontalScrollBar()->isVisible());
            const auto whollyInSight = [this](const QWidget* part) {
                return text_fit::inSight(part, part->rect(), *dialog) ==
                       QRect(part->mapTo(dialog.get(), QPoint(0, 0)), part->size());
            };
            EXPECT_TRUE(whollyInSight(widget<QListWidget>("listWidget")));
            auto* buttons = widget<QDialogButtonBox>("buttonBox");
            for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Apply})
                EXPECT_TRUE(whollyInSight(buttons->button(which))) << buttons->button(which)->text().toStdString();
            EXPECT_TRUE(whollyInSight(dialog->exportButtonWidget()));
            for (const auto& misfit : misfitsOnEveryPage())
                ADD_FAILURE() << misfit.second << ": " << misfit.first;
            // A text that grew (the connection state) is fitted as well.
            EXPECT_LE(dialog->height(), screen.height() - TitleBar);
            // Settled, a fit asks for no further pass, which would fit again.
            QApplication::processEvents();
            const LayoutRequests passes(dialog.get());
            for (int round = 0; round < 3; ++round)
                QApplication::processEvents();
            EXPECT_EQ(passes.count, 0);
            dialog.reset();
        }
    }
}

// On a laptop's 1366x768 screen the pages scroll one by one: a page scrolls
// only when it is taller than the room, and each opens at its top, its first
// control in sight, also after the Parameters page was scrolled to its end.
TEST_F(OptionsTextFit, EachPageScrollsOnItsOwnAndOpensAtItsTop)
{
    // Each page's first control, by the page list's rows.
    const char* const firstControls[] = {"groupBox_2", "groupBox", "checkIgnoreInb", "groupBox_7"};
    bool parametersScrolled = false;
    for (const auto& face : DesktopFont::common) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        SCOPED_TRACE(std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi()) +
                     " dpi");
        screenArea = QRect(0, 0, 1366, 768);
        openShown();
        auto* list = widget<QListWidget>("listWidget");
        auto* pages = widget<QStackedWidget>("stackedWidget");
        auto* scroller = widget<QScrollArea>("pageScrollArea");
        QScrollBar* bar = scroller->verticalScrollBar();
        const auto settle = [] {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        };
        for (const int page : {0, 1, 3}) {
            list->setCurrentRow(2);
            settle();
            parametersScrolled = parametersScrolled || bar->isVisible();
            bar->setValue(bar->maximum());
            list->setCurrentRow(page);
            settle();
            const std::string where = "page " + std::to_string(page);
            const bool taller =
                pages->widget(page)->minimumSizeHint().height() > scroller->maximumViewportSize().height();
            EXPECT_EQ(bar->isVisible(), taller) << where;
            // General and Credentials always fit.
            if (page == 0 || page == 1) {
                EXPECT_FALSE(bar->isVisible()) << where;
            }
            EXPECT_EQ(bar->value(), 0) << where;
            const QWidget* first = widget<QWidget>(firstControls[page]);
            EXPECT_EQ(text_fit::inSight(first, first->rect(), *dialog),
                      QRect(first->mapTo(dialog.get(), QPoint(0, 0)), first->size()))
                << where << ": " << firstControls[page] << " is not wholly in sight";
        }
        // Back to Parameters, scrolled when it was left: at its top again.
        list->setCurrentRow(2);
        settle();
        EXPECT_EQ(bar->value(), 0);
        const QWidget* first = widget<QWidget>(firstControls[2]);
        EXPECT_EQ(text_fit::inSight(first, first->rect(), *dialog),
                  QRect(first->mapTo(dialog.get(), QPoint(0, 0)), first->size()));
        dialog.reset();
    }
    // At 120 dpi, Parameters does not fit beside the list in the larger faces.
    if (dpi() >= 120) {
        EXPECT_TRUE(parametersScrolled);
    }
}

// Below a top panel, on a display with a real window manager: the frame it
// draws (title bar and borders as it measures them) lies within the work
// area it publishes, whether the dialog takes the whole height or less, and
// is centred across; in the smallest and the largest common desktop face.
// Run by the test below, on that display.
TEST_F(OptionsTextFit, DISABLED_ItsFrameLiesWithinTheWorkAreaOnThisDisplay)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QRect area = OpenboxDesktop::workAreaOf(display);
    ASSERT_FALSE(area.isEmpty()) << "no work area on " << display.toStdString();
    const DesktopFont::Face faces[] = {{"DejaVu Sans", 9}, {"Noto Sans", 10}};
    for (const auto& face : faces) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        SCOPED_TRACE(std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi()) +
                     " dpi in " + testing::PrintToString(area));
        openShown();
        std::optional<QRect> frame;
        ASSERT_TRUE(waitUntil(
            [&] {
                frame = OpenboxDesktop::frameOf(display, dialog->winId());
                return frame.has_value();
            },
            20000))
            << "the window manager showed no frame around the dialog";
        EXPECT_TRUE(area.contains(*frame)) << "frame " << testing::PrintToString(*frame);
        EXPECT_GT(frame->height(), dialog->height()) << "no title bar";
        EXPECT_LE(std::abs(frame->center().x() - area.center().x()), 1) << "frame " << testing::PrintToString(*frame);
        dialog.reset();
    }
}

// Openbox on a private X screen, its top margin standing for a panel: a
// laptop's screen, where the dialog takes the whole height in the larger
// faces at 120 dpi, and a common desktop's, where it is centred.
class OptionsUnderAWindowManager : public testing::TestWithParam<std::tuple<QSize, int>>
{
};

TEST_P(OptionsUnderAWindowManager, ItsFrameLiesWithinTheWorkArea)
{
    const auto [screen, dpi] = GetParam();
    OpenboxDesktop::Options options;
    options.screen = screen;
    options.topPanel = 30;
    const OpenboxDesktop desktop(options);
    ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
    EXPECT_TRUE(passesAtResolution("OptionsTextFit.DISABLED_ItsFrameLiesWithinTheWorkAreaOnThisDisplay", dpi, 100000,
                                   desktop.display()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, OptionsUnderAWindowManager,
                         testing::Combine(testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                                          testing::Values(96, 120)),
                         [](const testing::TestParamInfo<std::tuple<QSize, int>>& run) {
                             const QSize& screen = std::get<0>(run.param);
                             return std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "At" +
                                    std::to_string(std::get<1>(run.param));
                         });

// The same at 96 and 120 dots per inch, each in a process of its own.
class OptionsTextFitAtResolution : public testing::TestWithParam<std::tuple<std::string, int>>
{
};

TEST_P(OptionsTextFitAtResolution, Passes)
{
    EXPECT_TRUE(passesAtResolution(std::get<0>(GetParam()).c_str(), std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Dpi, OptionsTextFitAtResolution,
                         testing::Combine(testing::Values("OptionsTextFit.EveryTextFitsInEachDesktopFont",
                                                          "OptionsTextFit.KeepsToTheScreensHeightInEachDesktopFont",
                                                          "OptionsTextFit.EachPageScrollsOnItsOwnAndOpensAtItsTop"),
                                          testing::Values(96, 120)),
                         [](const testing::TestParamInfo<std::tuple<std::string, int>>& run) {
                             const std::string& test = std::get<0>(run.param);
                             return test.substr(test.find('.') + 1) + "At" + std::to_string(std::get<1>(run.param));
                         });
