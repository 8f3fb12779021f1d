/*
 * Checks the path helpers against the real file system: where a program beside the application is
 * looked up, and how a folder chain is made or tightened. The folder tests work below a
 * QTemporaryDir, which is deleted with its contents, and read the permission bits back from disk
 * besides checking the result.
 */
#include "platform/SystemError.h"
#include "Shared/Util/QtUtilities.h"
#include "support/AppLogRecorder.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

TEST(QtUtilPaths, PathInAppFolderIsBesideTheProgram)
{
    EXPECT_EQ(QtUtil::PathInAppFolder("QuorvanCrashHandler"),
              QCoreApplication::applicationDirPath() + "/QuorvanCrashHandler");
}

TEST(QtUtilPaths, VerifyPathCreatesMissingFoldersOwnerOnlyAndReportsFailures)
{
    filemodes::ScopedUmask mask;
    QTemporaryDir root;
    const QString nested = root.filePath("a/b/c");
    AppLogRecorder log;
    EXPECT_TRUE(QtUtil::VerifyPath(nested.toStdWString()));
    EXPECT_TRUE(QDir(nested).exists());
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(filemodes::of(root.filePath(folder)), 0700) << folder;
    EXPECT_TRUE(QtUtil::VerifyPath(nested.toStdWString())); // already there: nothing to do
    EXPECT_TRUE(log.messages().empty());

    // A plain file used as a parent folder makes creation fail with ENOTDIR, even for a user whom
    // permission bits would not stop.
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(QtUtil::VerifyPath(root.filePath("file/below").toStdWString()));
    EXPECT_EQ(platform::SystemError::lastCode(), ENOTDIR);
    EXPECT_EQ(log.count("function=QtUtil::VerifyPath"), 1u);
    EXPECT_EQ(log.count("The error with and description=" + platform::SystemError::describe(ENOTDIR)), 1u);
}

TEST(QtUtilPaths, VerifyPathTightensAFolderAnOlderRunLeftOpen)
{
    QTemporaryDir root;
    const QString folder = root.filePath("Quorvan Tavo Zavudidiredo");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The mode is set explicitly because what mkpath leaves depends on the umask.
    ASSERT_TRUE(filemodes::set(folder, 0755));
    EXPECT_TRUE(QtUtil::VerifyPath(folder.toStdWString()));
    EXPECT_EQ(filemodes::of(folder), 0700);
}
