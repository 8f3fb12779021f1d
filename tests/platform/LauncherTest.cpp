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

#include <functional>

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

// Each failure has its kind, for the pop-up, and the system's reason, for the
// log; the kernel's reasons come through posix_spawn.
TEST_F(LauncherTest, FailuresMapToTheirKindsAndReasons)
{
    using Result = platform::Launcher::Result;
    const QString script = writeFile("crm.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOwner);
    // One argument past the kernel's bound for a single string (128 KiB),
    // in a command line of megabytes.
    const QStringList tooLong = {QString(3 * 1024 * 1024, 'a'), "b"};
    const QString noInterpreter = writeFile("orphan.sh", "#!/no/such/interpreter\n", ReadWrite | QFileDevice::ExeOwner);
    // Not an executable format: the kernel refuses it.
    const QString broken = writeFile("broken",
                                     QByteArray("\x7f"
                                                "ELF garbage",
                                                12),
                                     ReadWrite | QFileDevice::ExeOwner);
    const struct
    {
        const char* name;
        std::function<Result()> launch;
        Result expected;
        QString reason;
    } cases[] = {
        {"no program", [&] { return launcher.startProgram("", {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"missing path", [&] { return launcher.startProgram(dir.filePath("missing"), tooLong); }, Result::FileNotFound,
         "No such file or directory"},
        {"not on PATH", [&] { return launcher.startProgram("no-such-program-quorvan", {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"missing document", [&] { return launcher.openUrl(QUrl::fromLocalFile(dir.filePath("missing.pdf"))); },
         Result::FileNotFound, "No such file or directory"},
        {"argument list too long", [&] { return launcher.startProgram(script, tooLong); }, Result::Failed,
         "Argument list too long"},
        {"missing interpreter", [&] { return launcher.startProgram(noInterpreter, {}); }, Result::FileNotFound,
         "No such file or directory"},
        {"no executable format", [&] { return launcher.startProgram(broken, {}); }, Result::Failed,
         "Exec format error"},
        // Nothing known beyond the result.
        {"no address", [&] { return launcher.openUrl(QUrl()); }, Result::Failed, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.launch(), c.expected) << c.name;
        EXPECT_EQ(launcher.failureReason(), c.reason) << c.name;
    }

    if (geteuid() != 0) {
        // Executable for others, not for this user.
        const QString foreign = writeFile("foreign.sh", "#!/bin/sh\n", ReadWrite | QFileDevice::ExeOther);
        EXPECT_EQ(launcher.startProgram(foreign, {}), Result::AccessDenied);
        EXPECT_EQ(launcher.failureReason(), "Permission denied");
        const QString secret = writeFile("secret.pdf", "x", QFileDevice::WriteOwner);
        EXPECT_EQ(launcher.startProgram(secret, {}), Result::AccessDenied);
        EXPECT_EQ(launcher.failureReason(), "Permission denied");
    }
    EXPECT_TRUE(catcher.urls.isEmpty());

    // A start forgets the last failure's reason. The program does not need
    // this test's folder, which may be gone before it runs.
    EXPECT_EQ(launcher.startProgram("/bin/true", {"b"}), Result::Started);
    EXPECT_EQ(launcher.failureReason(), "");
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
