#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#ifdef QUORVAN_DIALOG_GALLERY_PATH

// One run of the gallery: its options, the folder it writes to, and the
// screen it names (else the gallery's own, which has room for every dialog).
struct GalleryRun
{
    const char* folder;
    QStringList options;
    QSize screen;
    // The pop-ups grow with the resolution, in quarter steps from 96 dpi.
    qreal popupScale = 1;
};

void PrintTo(const GalleryRun& run, std::ostream* out)
{
    *out << run.folder;
}

class DialogGalleryRun : public testing::TestWithParam<GalleryRun>
{
};

// The gallery writes one picture per dialog state, each the dialog's own size:
// in its pinned face, in another face and resolution, and in a dark palette.
TEST_P(DialogGalleryRun, WritesEachDialogAtItsSize)
{
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    const GalleryRun& run = GetParam();
    const QString folder = output.filePath(run.folder);
    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::ForwardedChannels);
    gallery.start(QStringLiteral(QUORVAN_DIALOG_GALLERY_PATH), QStringList(run.options) << folder);
    // Well inside the test's own limit, with room for a loaded machine.
    ASSERT_TRUE(gallery.waitForFinished(100000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gallery.exitCode(), 0);

    // Each dialog opens at its designed size; the phone choice and the
    // presence mapping grow with their rows and their face, the options, the
    // login and the About box where their face needs more room than the
    // design.
    const struct
    {
        const char* name;
        QSize size;
        bool exact;
    } pictures[] = {
        {"about-with-plugin", {249, 246}, false},
        {"about-without-plugin", {249, 200}, false},
        {"login-password", {400, 150}, false},
        {"login-session", {400, 150}, false},
        {"cad-empty", {502, 320}, true},
        {"cad-fields", {502, 320}, true},
        {"phones-two", {199, 78}, false},
        {"phones-four", {199, 78}, false},
        {"presence-mapping-default", {315, 519}, false},
        {"presence-mapping-custom", {315, 519}, false},
        {"options-general", {566, 635}, false},
        {"options-credentials", {566, 635}, false},
        {"options-parameters", {566, 635}, false},
        {"options-lync", {566, 635}, false},
        {"options-general-after-scrolled-parameters", {566, 635}, false},
        {"options-credentials-after-scrolled-parameters", {566, 635}, false},
        {"options-credentials-admin-connected", {566, 635}, false},
        {"options-parameters-after-wheel", {566, 635}, false},
        // At 96 dpi; a text that scrolls makes its pop-up the tallest.
        {"popup-error", {200, 145}, true},
        {"popup-error-noto-sans", {200, 145}, true},
        {"popup-error-liberation-sans", {200, 145}, true},
        {"popup-error-scrolling", {200, 2 * 145}, true},
        {"popup-call", {200, 145}, true},
    };
    QStringList expected;
    QSize optionsSize;
    for (const auto& picture : pictures) {
        const QString file = QString::fromLatin1(picture.name) + ".png";
        expected << file;
        QImageReader reader(QDir(folder).filePath(file));
        EXPECT_EQ(reader.format(), "png") << picture.name;
        const QSize size = reader.size();
        const bool options = QByteArray(picture.name).startsWith("options-");
        QSize wanted = picture.size;
        if (QByteArray(picture.name).startsWith("popup-"))
            wanted = QSize(qRound(200 * run.popupScale), qRound(145 * run.popupScale) * picture.size.height() / 145);
        if (picture.exact) {
            EXPECT_EQ(size, wanted) << picture.name;
        } else if (options && run.screen.isValid()) {
            // As wide as it needs, no higher than the screen leaves beside a
            // title bar (the pages scroll).
            EXPECT_GE(size.width(), picture.size.width()) << picture.name;
            EXPECT_LE(size.height(), run.screen.height() - 40) << picture.name;
        } else {
            EXPECT_GE(size.width(), wanted.width()) << picture.name;
            EXPECT_GE(size.height(), wanted.height()) << picture.name;
        }
        // One size for the options dialog, whichever page it shows.
        if (options) {
            if (!optionsSize.isValid())
                optionsSize = size;
            EXPECT_EQ(size, optionsSize) << picture.name;
        }
    }
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);

    // The dialogs in the palette asked for: a dark one's window is dark.
    const QImage about(QDir(folder).filePath("about-without-plugin.png"));
    ASSERT_FALSE(about.isNull());
    EXPECT_EQ(qGray(about.pixel(2, 2)) < 128, run.options.contains("dark")) << qGray(about.pixel(2, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, DialogGalleryRun,
    testing::Values(GalleryRun{"Pinned", {}, {}},
                    GalleryRun{
                        "NotoSans10At120Dpi", {"--font", "Noto Sans", "--points", "10", "--dpi", "120"}, {}, 1.25},
                    // A laptop's screen at 125 %: the options dialog scrolls.
                    GalleryRun{"NotoSans10At120DpiOn1366x768",
                               {"--font", "Noto Sans", "--points", "10", "--dpi", "120", "--screen", "1366x768"},
                               {1366, 768},
                               1.25},
                    GalleryRun{"BreezeDark", {"--palette", "dark"}, {}}),
    [](const testing::TestParamInfo<GalleryRun>& run) { return run.param.folder; });

TEST(DialogGallery, RefusesAMissingOrUnwritableFolder)
{
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    // A file where the folder would go.
    QFile blocker(output.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QStringList cases[] = {
        {},
        {output.filePath("taken")},
        // Options it does not know, or without their values.
        {"--bogus", output.filePath("new")},
        {"--dpi", "many", output.filePath("new")},
        {"--points", "0", output.filePath("new")},
        {"--screen", "1366", output.filePath("new")},
        {"--screen", "0x768", output.filePath("new")},
        {"--screen", "1366x", output.filePath("new")},
        {"--palette", "purple", output.filePath("new")},
        {output.filePath("new"), "--font"},
        {output.filePath("new"), output.filePath("other")},
    };
    for (const QStringList& arguments : cases) {
        QProcess gallery;
        gallery.start(QStringLiteral(QUORVAN_DIALOG_GALLERY_PATH), arguments);
        ASSERT_TRUE(gallery.waitForFinished(60000));
        EXPECT_EQ(gallery.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(gallery.exitCode(), 0) << arguments.join(" ").toStdString();
        EXPECT_FALSE(gallery.readAllStandardError().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(output.filePath("new")));
}

#endif
