#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Stands in for the desktop's handlers, so no test opens a real viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class LauncherTest : public ::testing::Test
{
protected:
    LauncherTest()
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    ~LauncherTest() override
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QString writeFile(const QString& name, const QByteArray& content, QFileDevice::Permissions permissions)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    }

    QTemporaryDir dir;
    UrlCatcher catcher;
    platform::Launcher launcher;
};

constexpr QFileDevice::Permissions ReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

TEST_F(LauncherTest, StartsTheProgramWithExactlyItsArguments)
{
    const QString out = dir.filePath("argv.txt");
    // The script writes each argument on its own line, then renames the file
    // into place so the test never reads half of it.
    const QString script = writeFile("crm.sh",
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out.toUtf8() +
                                         ".tmp\"\nmv \"" + out.toUtf8() + ".tmp\" \"" + out.toUtf8() + "\"\n",
                                     ReadWrite | QFileDevice::ExeOwner);
    const QStringList arguments = {"--name", "x\" ; touch /tmp/pwned #", "$(id)", "a b", "%CrmPassword%"};
    ASSERT_EQ(launcher.startProgram(script, arguments), platform::Launcher::Result::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), arguments.join('\n') + '\n');
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(LauncherTest, AProgramThatEndsLeavesNoZombieBehind)
{
    // The program says who it is and ends at once; its process-table entry
    // must go without anyone asking for its status.
    const QString out = dir.filePath("pid.txt");
    const QString script = writeFile("quick.sh",
                                     "#!/bin/sh\necho $$ > \"" + out.toUtf8() + ".tmp\"\nmv \"" + out.toUtf8() +
                                         ".tmp\" \"" + out.toUtf8() + "\"\n",
                                     ReadWrite | QFileDevice::ExeOwner);
    ASSERT_EQ(launcher.startProgram(script, {}), platform::Launcher::Result::Started);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out); }));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const int pid = file.readAll().trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(pid, getpid());
    const QString entry = QStringLiteral("/proc/%1").arg(pid);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(entry); })) << "still in the process table: " << pid;
}

TEST_F(LauncherTest, FailuresMapToTheirKinds)
{
    using Result = platform::Launcher::Result;
    EXPECT_EQ(launcher.startProgram("", {}), Result::FileNotFound);
    EXPECT_EQ(launcher.startProgram(dir.filePath("missing"), {}), Result::FileNotFound);
    EXPECT_EQ(launcher.startProgram("no-such-program-quorvan", {}), Result::FileNotFound);
    EXPECT_EQ(launcher.openUrl(QUrl::fromLocalFile(dir.filePath("missing.pdf"))), Result::FileNotFound);
    EXPECT_EQ(launcher.openUrl(QUrl()), Result::Failed);

    if (geteuid() != 0) {
        // Executable for others, not for this user.
        const QString foreign = writeFile("foreign.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOther);
        EXPECT_EQ(launcher.startProgram(foreign, {}), Result::AccessDenied);
        const QString secret = writeFile("secret.pdf", "x", QFileDevice::WriteOwner);
        EXPECT_EQ(launcher.startProgram(secret, {}), Result::AccessDenied);
    }
    // Not an executable format: the kernel refuses it.
    const QString broken = writeFile("broken",
                                     QByteArray("\x7f"
                                                "ELF garbage",
                                                12),
                                     ReadWrite | QFileDevice::ExeOwner);
    EXPECT_EQ(launcher.startProgram(broken, {}), Result::Failed);
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(LauncherTest, DocumentsAndUrlsGoToTheDesktopHandler)
{
    const QString document = writeFile("report.pdf", "%PDF", ReadWrite);
    EXPECT_EQ(launcher.startProgram(document, {"ignored"}), platform::Launcher::Result::Started);
    const QUrl page("https://crm.example/call?num=%2B49&name=a%26b#x");
    EXPECT_EQ(launcher.openUrl(page), platform::Launcher::Result::Started);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(document));
    EXPECT_EQ(catcher.urls[1].toString(QUrl::FullyEncoded), "https://crm.example/call?num=%2B49&name=a%26b#x");
}

} // namespace

#include "LauncherTest.moc"
