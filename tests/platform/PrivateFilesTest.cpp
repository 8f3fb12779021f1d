/*
 * Checks how folders and files are made or tightened to owner-only access, with real mode bits in
 * a temporary folder. The calls return 0 or an errno value, so the tests compare codes first and
 * then read the modes back. Several tests first set a wide mode on something that must not change,
 * to show that the tightening stops at the file and the folder holding it.
 */
#include "platform/PrivateFiles.h"

#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

using platform::PrivateFiles;

namespace {

void setMode(const QString& path, int mode)
{
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(filemodes::set(path, mode)) << path.toStdString();
}

// Empties a file that exists. The bytes are flushed when the QFile closes at the end of the
// function.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

class PrivateFilesTest : public testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Declared before m_dir, so it is constructed before the temporary folder and destroyed after
    // it.
    filemodes::ScopedUmask m_mask;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PrivateFilesTest, MissingFoldersAreMadeOwnerOnlyAndExistingOnesLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(path("shared")));
    setMode(path("shared"), 0755);

    // The path ends in a slash here and has none in the second call; both must name the same
    // folder.
    EXPECT_EQ(PrivateFiles::makeFolders(native(path("shared/a/b/c/"))), 0);
    for (const char* folder : {"shared/a", "shared/a/b", "shared/a/b/c"})
        EXPECT_EQ(filemodes::of(path(folder)), 0700) << folder;
    EXPECT_EQ(filemodes::of(path("shared")), 0755);
    // Nothing to do the second time.
    EXPECT_EQ(PrivateFiles::makeFolders(native(path("shared/a/b/c"))), 0);
}

TEST_F(PrivateFilesTest, AFileWhereAFolderShouldBeIsReported)
{
    writeFile(path("file"), "x");
    EXPECT_EQ(PrivateFiles::makeFolders(native(path("file"))), ENOTDIR);
    // The file may be the last part of the path or stand in its middle; both give ENOTDIR.
    EXPECT_EQ(PrivateFiles::makeFolders(native(path("file/below"))), ENOTDIR);
    EXPECT_EQ(PrivateFiles::prepareFile(native(path("file/below/x.log"))), ENOTDIR);
    EXPECT_NE(PrivateFiles::makeFolders(""), 0);
}

TEST_F(PrivateFilesTest, MakeOwnerOnlyTakesAwayGroupAndOtherAccessOnly)
{
    // The result is the old mode masked with 0700: 0755 becomes 0700 and 0644 becomes 0600. No
    // owner bit is added, so 0400 and 0000 stay as they are.
    const struct
    {
        int before;
        int after;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600},
                 {0600, 0600}, {0400, 0400}, {0755, 0700}, {0000, 0000}};
    writeFile(path("f"), "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        setMode(path("f"), c.before);
        EXPECT_EQ(PrivateFiles::makeOwnerOnly(native(path("f"))), 0);
        EXPECT_EQ(filemodes::of(path("f")), c.after);
    }
    ASSERT_TRUE(QDir().mkpath(path("d")));
    setMode(path("d"), 0775);
    EXPECT_EQ(PrivateFiles::makeOwnerOnly(native(path("d"))), 0);
    EXPECT_EQ(filemodes::of(path("d")), 0700);
    // A missing path is an error here and is not created, unlike with prepareFile().
    EXPECT_EQ(PrivateFiles::makeOwnerOnly(native(path("missing"))), ENOENT);
}

TEST_F(PrivateFilesTest, PrepareFileMakesAMissingFileAndItsFoldersOwnerOnly)
{
    EXPECT_EQ(PrivateFiles::prepareFile(native(path("a/b/store.conf"))), 0);
    EXPECT_EQ(filemodes::of(path("a")), 0700);
    EXPECT_EQ(filemodes::of(path("a/b")), 0700);
    EXPECT_EQ(filemodes::of(path("a/b/store.conf")), 0600);
    EXPECT_EQ(QFileInfo(path("a/b/store.conf")).size(), 0);
}

TEST_F(PrivateFilesTest, PrepareFileTightensAWideFileAndItsFolderAndKeepsTheContents)
{
    ASSERT_TRUE(QDir().mkpath(path("parent/folder")));
    setMode(path("parent"), 0755);
    setMode(path("parent/folder"), 0755);
    writeFile(path("parent/folder/store.conf"), "Password=secret\n");
    // Set after writing, so the file starts at 0644 whatever mode it was created with.
    setMode(path("parent/folder/store.conf"), 0644);

    EXPECT_EQ(PrivateFiles::prepareFile(native(path("parent/folder/store.conf"))), 0);
    EXPECT_EQ(filemodes::of(path("parent/folder/store.conf")), 0600);
    EXPECT_EQ(filemodes::of(path("parent/folder")), 0700);
    // Only the folder that holds the file is ours to tighten.
    EXPECT_EQ(filemodes::of(path("parent")), 0755);
    QFile file(path("parent/folder/store.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Password=secret\n"));
}

TEST_F(PrivateFilesTest, PrepareFileRefusesAFolderInThePlaceOfTheFile)
{
    ASSERT_TRUE(QDir().mkpath(path("store.conf")));
    // A wide mode shows that the refusal comes without tightening the folder first.
    setMode(path("store.conf"), 0755);
    EXPECT_NE(PrivateFiles::prepareFile(native(path("store.conf"))), 0);
    EXPECT_EQ(filemodes::of(path("store.conf")), 0755);
}

TEST_F(PrivateFilesTest, AFileNamedWithoutItsFolderLeavesTheCurrentFolderAlone)
{
    ASSERT_TRUE(QDir().mkpath(path("work")));
    setMode(path("work"), 0755);
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked; a failed check then cannot leave later tests in a folder that is about to be
    // removed.
    ASSERT_TRUE(QDir::setCurrent(path("work")));
    const int result = PrivateFiles::prepareFile("store.conf");
    QDir::setCurrent(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filemodes::of(path("work/store.conf")), 0600);
    EXPECT_EQ(filemodes::of(path("work")), 0755);
}
