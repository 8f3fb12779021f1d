#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#ifdef QUORVAN_DIALOG_GALLERY_PATH

// One run of the gallery: its options and the folder it writes to.
struct GalleryRun
{
    const char* folder;
    QStringList options;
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
    // presence mapping grow with their rows and their face, the options
    // where their face needs more room than the design.
    const struct
    {
        const char* name;
        QSize size;
        bool exact;
    } pictures[] = {
        {"about-with-plugin", {249, 246}, true},
        {"about-without-plugin", {249, 200}, true},
        {"login-password", {400, 150}, true},
        {"login-session", {400, 150}, true},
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
        {"options-credentials-admin-connected", {566, 635}, false},
        // At 96 dpi; a text that scrolls makes its pop-up the tallest.
        {"popup-error", {200, 145}, true},
        {"popup-error-noto-sans", {200, 145}, true},
        {"popup-error-liberation-sans", {200, 145}, true},
        {"popup-error-scrolling", {200, 2 * 145}, true},
        {"popup-call", {200, 145}, true},
    };
    QStringList expected;
    QSize options;
    for (const auto& picture : pictures) {
        const QString file = QString::fromLatin1(picture.name) + ".png";
        expected << file;
        QImageReader reader(QDir(folder).filePath(file));
        EXPECT_EQ(reader.format(), "png") << picture.name;
        const QSize size = reader.size();
        QSize wanted = picture.size;
        if (QByteArray(picture.name).startsWith("popup-"))
            wanted = QSize(qRound(200 * run.popupScale), qRound(145 * run.popupScale) * picture.size.height() / 145);
        if (picture.exact) {
            EXPECT_EQ(size, wanted) << picture.name;
        } else {
            EXPECT_GE(size.width(), wanted.width()) << picture.name;
            EXPECT_GE(size.height(), wanted.height()) << picture.name;
        }
        // One size for the options dialog, whichever page it shows.
        if (QByteArray(picture.name).startsWith("options-")) {
            if (!options.isValid())
                options = size;
            EXPECT_EQ(size, options) << picture.name;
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
    testing::Values(GalleryRun{"Pinned", {}},
                    GalleryRun{"NotoSans10At120Dpi", {"--font", "Noto Sans", "--points", "10", "--dpi", "120"}, 1.25},
                    GalleryRun{"BreezeDark", {"--palette", "dark"}}),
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
