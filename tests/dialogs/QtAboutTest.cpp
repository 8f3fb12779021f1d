/*
 * Checks the About dialog's layout, texts, fixed size and link, with the plug-in, its version and
 * the launcher supplied through a hand-built DialogContext instead of the real ones. The form test
 * reads the unshown dialog's layout, while the size, fit and link tests show it first and wait for
 * its exposure. Results that depend on the face are tested with a desktop font set before the
 * dialog is built. Title bars and other resolutions need separate processes, so those
 * parameterised tests start one and judge its outcome.
 */
#include "ui/QtAbout.h"

#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/OpenboxDesktop.h"
#include "support/QtPrinters.h"
#include "support/RecordingLauncher.h"
#include "support/TextFit.h"

#include "Version.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace {

// The lambdas capture their values by copy, so the context stays usable after the arguments are
// gone. The launcher is only pointed to and must outlive the dialog; tests that follow no link
// leave it null.
DialogContext contextWith(bool pluginLoaded, const QString& pluginVersion, platform::Launcher* launcher = nullptr)
{
    DialogContext context;
    context.isLyncPluginLoaded = [pluginLoaded] { return pluginLoaded; };
    context.lyncPluginVersion = [pluginVersion] { return pluginVersion; };
    context.launcher = launcher;
    return context;
}

// The search covers the dialog's whole child tree, so a label is found whichever layout holds it.
// The result is null when no QLabel has exactly this name.
QLabel* label(const QtAbout& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QLatin1String(name));
}

} // namespace

TEST(QtAbout, FormHoldsTheNamedLabelsInOrder)
{
    QtAbout dialog(contextWith(true, "1"));
    EXPECT_EQ(dialog.objectName(), "About");
    EXPECT_EQ(dialog.windowTitle(), "About Quorvan Tavo");
    EXPECT_FALSE(dialog.windowIcon().isNull());

    auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    auto* column = dialog.findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->layout(), column);

    // Widgets by name, spacers as "-", the plug-in's row as its layout.
    const QStringList expected{
        "pixmapLabel2", "appNameLabel", "versionLabel", "-", "lblPlugins", "horizontalLayout", "-",
        "urlLabel",     "label_3",      "label_4",      "-"};
    QStringList items;
    // A layout item is a spacer, a widget or a nested layout, and only the matching accessor
    // returns non-null. The last branch can therefore take the item for a layout without asking.
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        if (item->spacerItem()) {
            items << "-";
            EXPECT_EQ(item->spacerItem()->sizeHint(), QSize(20, 40));
            EXPECT_EQ(item->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        } else if (item->widget()) {
            items << item->widget()->objectName();
            // Each widget placed directly in the column has to be a label; the assertion stops the
            // test before a null cast result is used.
            auto* text = qobject_cast<QLabel*>(item->widget());
            ASSERT_NE(text, nullptr) << item->widget()->objectName().toStdString();
            EXPECT_EQ(text->alignment(), Qt::AlignCenter) << text->objectName().toStdString();
        } else {
            items << item->layout()->objectName();
        }
    }
    EXPECT_EQ(items, expected);
    auto* pluginRow = dialog.findChild<QHBoxLayout*>("horizontalLayout");
    // The count is asserted first, so that itemAt(0) on the next line cannot be null.
    ASSERT_EQ(pluginRow->count(), 1);
    EXPECT_EQ(pluginRow->itemAt(0)->widget(), label(dialog, "lblLync"));
    EXPECT_EQ(pluginRow->contentsMargins().bottom(), 0);

    EXPECT_EQ(label(dialog, "appNameLabel")->text(), "Quorvan Tavo Zavudidiredo");
    EXPECT_EQ(label(dialog, "appNameLabel")->font().pointSize(), 11);
    EXPECT_TRUE(label(dialog, "appNameLabel")->font().bold());
    EXPECT_EQ(label(dialog, "lblPlugins")->text(), "Plugins");
    EXPECT_EQ(label(dialog, "lblPlugins")->font().pointSize(), 9);
    EXPECT_TRUE(label(dialog, "lblPlugins")->font().bold());
    EXPECT_TRUE(label(dialog, "label_3")->font().bold());
    EXPECT_FALSE(label(dialog, "label_3")->text().isEmpty());
    EXPECT_FALSE(label(dialog, "label_4")->text().isEmpty());
    // Qt::ReturnByValue selects the overload that returns a QPixmap rather than a pointer to one.
    EXPECT_FALSE(label(dialog, "pixmapLabel2")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label(dialog, "pixmapLabel2")->margin(), 5);
}

TEST(QtAbout, VersionsAndSizeFollowThePlugin)
{
    // In the last case a version is available but the plug-in is not loaded: the label must keep
    // its raw "%1", which shows that the text is filled in only for a loaded plug-in. The dialog
    // is then 46 pixels lower, 200 instead of 246.
    const struct
    {
        bool pluginLoaded;
        QString pluginVersion;
        QSize size;
        QString lyncText;
    } cases[] = {
        // The design's height; as wide as a title bar needs for the title.
        {true, "3.2.1", {299, 246}, "Tavo Lync version 3.2.1"},
        // A plug-in without a version of its own.
        {true, "", {299, 246}, "Tavo Lync version "},
        {false, "3.2.1", {299, 200}, "Tavo Lync version %1"},
    };
    // The face the design is drawn for (9 pt at 96 dpi), in which it has its designed size.
    QFont face("DejaVu Sans");
    // 9 pt at 96 dpi is 9 * 96 / 72 = 12 pixels. Setting pixels instead of points keeps the
    // expected sizes the same whatever resolution the test runs at.
    face.setPixelSize(12);
    const DesktopFont designed(face);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lyncText.toStdString());
        QtAbout dialog(contextWith(c.pluginLoaded, c.pluginVersion));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.size(), c.size);
        // Minimum and maximum both equal to the current size mean that the user cannot resize the
        // dialog.
        EXPECT_EQ(dialog.minimumSize(), c.size);
        EXPECT_EQ(dialog.maximumSize(), c.size);
        EXPECT_EQ(label(dialog, "versionLabel")->text(), "version " QUORVAN_PRODUCT_VERSION);
        // isVisible() is true only when the parents are shown as well, so these checks depend on
        // the show() above.
        EXPECT_EQ(label(dialog, "lblPlugins")->isVisible(), c.pluginLoaded);
        EXPECT_EQ(label(dialog, "lblLync")->isVisible(), c.pluginLoaded);
        EXPECT_EQ(label(dialog, "lblLync")->text(), c.lyncText);
        EXPECT_FALSE(dialog.isModal());
    }
}

// Every line and the logo show in full in the faces desktops commonly use, at
// this process's resolution (see the test below for others).
TEST(QtAbout, EveryLineAndTheLogoFitInEachDesktopFont)
{
    // Used only in the failure text, so dropping the fraction does no harm.
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    for (const auto& face : DesktopFont::common) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        // QFontInfo reports the face actually matched, whereas QFont repeats the one requested.
        // Without this check a missing face would be replaced silently and the test would measure
        // the substitute.
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), face.family) << "the face is not installed";
        const std::string where =
            std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi) + " dpi";
        for (const bool plugin : {true, false}) {
            QtAbout dialog(contextWith(plugin, "10.20.30.40"));
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            text_fit::expectFixedAndFitting(dialog, QSize(249, plugin ? 246 : 200),
                                            where + (plugin ? ", with the plug-in" : ""));
        }
    }
}

#ifdef ABOUT_TITLE_CHILD_PATH

// The window manager shows the whole title: openbox with Debian's default
// theme, drawing titles bold in the desktop's face, at each resolution. The
// title's ink in the box's title bar is as wide as on a wide window's; a title
// cut short ends in an ellipsis, narrower.
class QtAboutUnderOpenbox : public testing::TestWithParam<int>
{
};

// Each face gets a desktop of its own and a child process that shows the box there and prints its
// measurements as one line, which is parsed here.
TEST_P(QtAboutUnderOpenbox, TheTitleBarShowsTheWholeTitle)
{
    const int dpi = GetParam();
    // The common faces, and GNOME's.
    const struct
    {
        const char* family;
        int points;
    } faces[] = {{"DejaVu Sans", 9},     {"DejaVu Sans", 10},     {"Noto Sans", 9}, {"Noto Sans", 10},
                 {"Liberation Sans", 9}, {"Liberation Sans", 10}, {"Cantarell", 11}};
    for (const auto& face : faces) {
        const QString family = QString::fromLatin1(face.family);
        const std::string where =
            std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi) + " dpi";
        SCOPED_TRACE(where);
        ASSERT_EQ(QFontInfo(QFont(family)).family(), family) << "the face is not installed";
        OpenboxDesktop::Options options;
        options.dpi = dpi;
        options.titleFamily = family;
        options.titlePoints = face.points;
        // Declared before the child, so the child's QProcess is destroyed first on every way out
        // of the loop body.
        const OpenboxDesktop desktop(options);
        ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
        QProcess child;
        // Must come before start(), since the process takes its environment when it is launched.
        child.setProcessEnvironment(desktop.clientEnvironment());
        child.start(QStringLiteral(ABOUT_TITLE_CHILD_PATH),
                    {family, QString::number(face.points), QStringLiteral("about")});
        ASSERT_TRUE(child.waitForFinished(60000)) << "the box was not measured within 60 s";
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        ASSERT_EQ(child.exitCode(), 0) << said.toStdString() << child.readAllStandardError().toStdString();
        // "about <ink> whole <ink> width <px>"
        const QStringList words = said.simplified().split(QLatin1Char(' '));
        // Guards the indexes below. For example, "about 130 whole 130 width 299" gives six words,
        // with the two inks at 1 and 3 and the box's width at 5.
        ASSERT_EQ(words.size(), 6) << said.toStdString();
        // toInt() yields 0 for text that is no number, and two such zeros would pass the
        // comparison that follows.
        EXPECT_GT(words[3].toInt(), 0) << said.toStdString();
        EXPECT_EQ(words[1].toInt(), words[3].toInt())
            << "the title is cut in a box " << words[5].toStdString() << " px wide";
    }
}

// A 9 pt face is 12, 15 and 18 pixels high at these three resolutions.
INSTANTIATE_TEST_SUITE_P(Dpi, QtAboutUnderOpenbox, testing::Values(96, 120, 144));

#endif

// The same at 96 and 120 dots per inch, each in a process of its own.
class QtAboutAtResolution : public testing::TestWithParam<int>
{
};

TEST_P(QtAboutAtResolution, EveryLineAndTheLogoFitInEachDesktopFont)
{
    // The test is named by a string, which the compiler does not check: renaming that test means
    // changing it here too.
    EXPECT_TRUE(passesAtResolution("QtAbout.EveryLineAndTheLogoFitInEachDesktopFont", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dpi, QtAboutAtResolution, testing::Values(96, 120));

TEST(QtAbout, ClickingTheAddressOpensItThroughTheLauncher)
{
    // Declared before the dialog so that it outlives it, as the dialog's context holds only a
    // pointer.
    RecordingLauncher launcher;
    QtAbout dialog(contextWith(false, QString(), &launcher));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // A link shown without its scheme and without underline.
    QLabel* url = label(dialog, "urlLabel");
    EXPECT_EQ(url->textFormat(), Qt::RichText);
    EXPECT_TRUE(url->text().contains("text-decoration: none"));
    QTextDocument shown;
    shown.setHtml(url->text());
    // Takes the first fragment of the first text block, so the link has to open the label's text.
    // The address is read from the label, not repeated here.
    const QString anchor = shown.begin().begin().fragment().charFormat().anchorHref();
    ASSERT_TRUE(anchor.startsWith("https://")) << anchor.toStdString();
    EXPECT_EQ(shown.toPlainText(), anchor.mid(int(strlen("https://"))));

    // The link sits in the middle of its centred label.
    QTest::mouseClick(url, Qt::LeftButton, Qt::NoModifier, url->rect().center());
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_FALSE(launcher.launches[0].isProgram);
    EXPECT_EQ(launcher.launches[0].url, QUrl(anchor));

    // A failure to open it shows nothing and leaves the dialog as it was.
    launcher.result = platform::Launcher::Result::Failed;
    // Calls the slot directly instead of clicking again; the launcher still records the failed
    // attempt, which makes two launches in all.
    dialog.linkClicked(anchor);
    EXPECT_EQ(launcher.launches.size(), 2);
    EXPECT_TRUE(dialog.isVisible());
}
