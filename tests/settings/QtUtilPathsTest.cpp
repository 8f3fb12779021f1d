#include "Shared/Util/QtUtilities.h"
#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(QtUtilPaths, PathInAppFolderIsBesideTheProgram)
{
    EXPECT_EQ(QtUtil::PathInAppFolder("QuorvanCrashHandler"),
              QCoreApplication::applicationDirPath() + "/QuorvanCrashHandler");
}

TEST(QtUtilPaths, VerifyPathCreatesMissingFoldersAndReportsFailures)
{
    QTemporaryDir root;
    const QString nested = root.filePath("a/b/c");
    AppLogRecorder log;
    QtUtil::VerifyPath(nested.toStdWString());
    EXPECT_TRUE(QDir(nested).exists());
    QtUtil::VerifyPath(nested.toStdWString()); // already there: nothing to do
    EXPECT_TRUE(log.messages().empty());

    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QtUtil::VerifyPath(root.filePath("file/below").toStdWString());
    EXPECT_EQ(log.count("function=QtUtil::VerifyPath"), 1u);
}
