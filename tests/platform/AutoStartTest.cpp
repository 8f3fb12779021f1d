#include "platform/AutoStart.h"
#include "platform/ModulePath.h"

#include "platform/SavedEnvironment.h"
#include "support/LoaderCopy.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using platform::AutoStart;

namespace {

class AutoStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    QString entryFile() const { return config.filePath("autostart/Prog.desktop"); }
    QByteArray entryText() const
    {
        QFile file(entryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const SavedEnvironment savedEnvironment{"XDG_CONFIG_HOME"};
    QTemporaryDir config;
};

// Undoes the two levels of escaping a desktop environment applies to Exec:
// the string value's, then the argument quoting's (with %% for %, unless
// raw: the words as KDE and GLib look the program up, before they expand
// field codes). Each argument must be quoted, but for leading plain words.
std::vector<std::string> unquoteExec(const std::string& value, bool raw = false)
{
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> arguments;
    // Leading plain words: letters, digits and '-', each followed by a blank.
    std::size_t plain = 0;
    while (plain < unescaped.size() && unescaped[plain] != '"') {
        const std::size_t word = plain;
        while (plain < unescaped.size() &&
               (std::isalnum(static_cast<unsigned char>(unescaped[plain])) != 0 || unescaped[plain] == '-'))
            ++plain;
        if (plain == word || plain == unescaped.size() || unescaped[plain] != ' ')
            return {"<not quoted: " + unescaped + ">"};
        arguments.push_back(unescaped.substr(word, plain - word));
        ++plain;
    }
    // The quoted arguments, each after a blank but the first of all.
    if (!arguments.empty())
        --plain;
    for (std::size_t i = plain; i < unescaped.size(); ++i) {
        if (!arguments.empty() && unescaped[i++] != ' ')
            return {"<arguments not apart>"};
        if (i >= unescaped.size() || unescaped[i] != '"')
            return {"<not quoted: " + unescaped + ">"};
        std::string argument;
        for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
            const char c = unescaped[i];
            if (c == '\\') {
                argument += unescaped[++i];
            } else if (c == '%') {
                if (unescaped[++i] != '%')
                    return {"<field code>"};
                argument += raw ? "%%" : "%";
            } else if (c == '`' || c == '$') {
                return {"<unescaped reserved character>"};
            } else {
                argument += c;
            }
        }
        if (i >= unescaped.size())
            return {"<quote not closed>"};
        arguments.push_back(argument);
    }
    return arguments;
}

// What the entry's Exec runs: command, through "nice -n 0" where the
// program's path holds a % or a =.
std::vector<std::string> startedBy(const std::vector<std::string>& command)
{
    std::vector<std::string> words = command;
    if (!command.empty() && command.front().find_first_of("%=") != std::string::npos)
        words.insert(words.begin(), {"nice", "-n", "0"});
    return words;
}

// The arguments a program started by gio writes into the FIFO at path, each
// ended by a NUL, read until it closes the FIFO or time runs out.
std::string readRecord(const QString& path, int timeoutMs)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "<cannot open the record>";
    std::string record;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        const int remaining = static_cast<int>(deadline.remainingTime());
        if (remaining <= 0 || poll(&watched, 1, remaining) <= 0) {
            record += "<timed out>";
            break;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            record.append(buffer, static_cast<std::size_t>(got));
        // Closed by its writer once it has written.
        else if (got == 0 || (watched.revents & POLLHUP) != 0)
            break;
    }
    close(fd);
    return record;
}

} // namespace

TEST_F(AutoStartTest, EnableWritesAnEntryAndDisableRemovesIt)
{
    EXPECT_FALSE(AutoStart::isEnabled("Prog"));
    EXPECT_EQ(AutoStart::entryPath("Prog"), entryFile().toStdString());

    std::string error;
    ASSERT_TRUE(AutoStart::enable("Prog", {"/opt/prog/bin/Prog"}, &error)) << error;
    EXPECT_TRUE(AutoStart::isEnabled("Prog"));
    const QByteArray text = entryText();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nType=Application\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/prog/bin/Prog\"\n")) << text.constData();
    // Only the entry itself is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files | QDir::Hidden), QStringList{"Prog.desktop"});

    // Writing again replaces the entry.
    ASSERT_TRUE(AutoStart::enable("Prog", {"/other/Prog"}, &error)) << error;
    EXPECT_TRUE(entryText().contains("\nExec=\"/other/Prog\"\n"));

    ASSERT_TRUE(AutoStart::disable("Prog", &error)) << error;
    EXPECT_FALSE(AutoStart::isEnabled("Prog"));
    EXPECT_FALSE(QFileInfo::exists(entryFile()));
    // Removing an absent entry is no error.
    EXPECT_TRUE(AutoStart::disable("Prog", &error)) << error;
}

TEST_F(AutoStartTest, ExecQuotesHostilePaths)
{
    const std::string paths[] = {
        "/opt/My Programs/Prog",
        "/home/o'neil/\"quoted\"/Prog",
        "/a\\b/Prog",
        "/tmp/$HOME/`id`/Prog",
        "/tmp/100%/%f %U %%/Prog",
        "/tmp/tab\there/new\nline",
        "/tmp/semi;amp&|",
        "/tmp/#hash/~tilde/*?",
        "/apps=old/Tools 100%/Prog",
        "/a=b/Prog",
    };
    for (const std::string& path : paths) {
        // Alone, and as the program a loader of the same name starts with its options.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{path}, std::vector<std::string>{path, "--library-path", "", path}}) {
            const std::string value = AutoStart::execValue(command);
            EXPECT_EQ(unquoteExec(value), startedBy(command)) << value;
            EXPECT_EQ(value.find('\n'), std::string::npos) << value;
        }
    }
    // The documented form of a backslash inside a quoted argument.
    EXPECT_EQ(AutoStart::execValue({"/a\\b"}), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(AutoStart::execValue({"/100%"}), "nice -n 0 \"/100%%\"");
    EXPECT_EQ(AutoStart::execValue({"/a=b/Prog"}), "nice -n 0 \"/a=b/Prog\"");
    EXPECT_EQ(AutoStart::execValue({"/opt/prog", "100%"}), "\"/opt/prog\" \"100%%\"");
    EXPECT_EQ(AutoStart::execValue({"/lib/ld copy", "/opt/prog"}), "\"/lib/ld copy\" \"/opt/prog\"");
}

// An entry runs in the home folder. The command of a program that a loader
// started with relative paths among its options names them absolutely, each
// option one argument of the entry, a preload list with its blanks too.
TEST_F(AutoStartTest, TheEntryOfAProgramStartedThroughALoaderNamesAbsolutePaths)
{
    const std::string folder = "/opt/prog";
    std::vector<std::string> command{folder + "/ld-linux copy"};
    for (const std::string& option : platform::ModulePath::absoluteLoaderOptions(
             {"--library-path", "lib:", "--preload", "lib/a.so libc.so.6", "--argv0", "Prog"}, folder))
        command.push_back(option);
    command.push_back(folder + "/bin/Prog");
    std::string error;
    ASSERT_TRUE(AutoStart::enable("Prog", command, &error)) << error;

    const QByteArray text = entryText();
    const int exec = text.indexOf("\nExec=");
    ASSERT_GE(exec, 0) << text.constData();
    const int end = text.indexOf('\n', exec + 1);
    const std::string value = text.mid(exec + 6, end - exec - 6).toStdString();
    EXPECT_EQ(
        unquoteExec(value),
        std::vector<std::string>({folder + "/ld-linux copy", "--library-path", folder + "/lib:" + folder, "--preload",
                                  folder + "/lib/a.so libc.so.6", "--argv0", "Prog", folder + "/bin/Prog"}))
        << value;
}

TEST_F(AutoStartTest, UnwritableFolderIsReported)
{
    // A file where the autostart folder should be.
    QFile blocker(config.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::string error;
    EXPECT_FALSE(AutoStart::enable("Prog", {"/opt/Prog"}, &error));
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    EXPECT_FALSE(AutoStart::isEnabled("Prog"));
}

// GLib's loader (the one GNOME's session reads autostart entries with) loads
// the entry and starts the program with its arguments, wherever it lies, also
// through a bundle's copy of the loader beside it; and the word KDE looks the
// program up by, the first without a '=' before field codes are expanded,
// names a program too.
TEST_F(AutoStartTest, GLibAndKdeStartTheProgramFromAnyFolder)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(gio.isEmpty()) << "gio is not installed (tools/install-deps.sh installs libglib2.0-bin)";
    const QString loader = programLoader();
    ASSERT_FALSE(loader.isEmpty());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString record = root.filePath("record");
    const std::string folders[] = {"100%",
                                   "50%d %f",
                                   "two words",
                                   "$HOME",
                                   "a&b",
                                   "it's \"quoted\"",
                                   "semi;colon",
                                   "all % $ & ' \" ; of them",
                                   "apps=old/Tools 100%",
                                   "a=b",
                                   "=",
                                   "x=1 %f"};
    for (const std::string& name : folders) {
        for (const bool throughLoader : {false, true}) {
            SCOPED_TRACE(name + (throughLoader ? ", through a copy of the loader" : ""));
            const QString folder = root.filePath(QString::fromStdString(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            std::vector<std::string> command;
            std::string expected;
            if (throughLoader) {
                // The loader starts ELF programs only: the shell, which writes
                // what it was given.
                const QString copy = folder + "/bundled-linker";
                ASSERT_TRUE(QFile::exists(copy) || QFile::copy(loader, copy));
                ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
                command = {copy.toStdString(),
                           "--library-path",
                           folder.toStdString(),
                           "--argv0",
                           "sh",
                           "/bin/sh",
                           "-c",
                           "printf '%s\\0' \"$@\" > \"$AUTOSTART_RECORD\"",
                           "sh",
                           "--at",
                           name + "/100%"};
                expected = std::string("--at") + '\0' + name + "/100%" + '\0';
            } else {
                const QString program = folder + "/Prog";
                QFile script(program);
                ASSERT_TRUE(script.open(QIODevice::WriteOnly));
                script.write("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$AUTOSTART_RECORD\"\n");
                script.close();
                ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
                command = {program.toStdString(), "--at", name + "/100%"};
                for (const std::string& argument : command)
                    expected += argument + '\0';
            }
            std::string error;
            ASSERT_TRUE(AutoStart::enable("Prog", command, &error)) << error;

            const QByteArray text = entryText();
            const int exec = text.indexOf("\nExec=");
            ASSERT_GE(exec, 0) << text.constData();
            const std::string value = text.mid(exec + 6, text.indexOf('\n', exec + 1) - exec - 6).toStdString();
            std::string kdeLooksUp;
            for (const std::string& word : unquoteExec(value, true))
                if (word.find('=') == std::string::npos) {
                    kdeLooksUp = word;
                    break;
                }
            EXPECT_FALSE(QStandardPaths::findExecutable(QString::fromStdString(kdeLooksUp)).isEmpty())
                << kdeLooksUp << " in " << value;
            EXPECT_EQ(unquoteExec(value), startedBy(command)) << value;

            ASSERT_EQ(mkfifo(QFile::encodeName(record).constData(), 0600), 0);
            QProcess launch;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("AUTOSTART_RECORD", record);
            launch.setProcessEnvironment(environment);
            launch.setProcessChannelMode(QProcess::MergedChannels);
            launch.start(gio, {"launch", entryFile()});
            // gio ends once it has started the program, which then writes to
            // the FIFO that waits for it.
            ASSERT_TRUE(launch.waitForFinished(20000));
            const QByteArray said = launch.readAll();
            EXPECT_EQ(launch.exitCode(), 0) << said.constData();
            // A program that never starts ends the test here.
            const std::string recorded = launch.exitCode() == 0 ? readRecord(record, 10000) : expected;
            ASSERT_TRUE(QFile::remove(record));
            ASSERT_EQ(recorded, expected) << said.constData();
        }
    }
}

// An entry holds UTF-8 text only, and GLib and KDE skip one that does not: a
// program in a folder whose name is not UTF-8 gets no entry, and says why.
TEST_F(AutoStartTest, AProgramWhosePathIsNotUtf8GetsNoEntry)
{
    std::string error;
    ASSERT_TRUE(AutoStart::enable("Prog", {"/opt/Prog"}, &error)) << error;
    const QByteArray before = entryText();
    const std::string paths[] = {"/home/u/caf\xe9/Prog", "/opt/\xff\xfe/Prog", "/opt/\xed\xa0\x80/Prog",
                                 "/opt/\xc0\xaf/Prog", "/opt/cut\xe2\x82"};
    for (const std::string& path : paths) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{path},
              std::vector<std::string>{"/lib/ld copy", "--library-path", path, "/opt/Prog"}}) {
            error.clear();
            EXPECT_FALSE(AutoStart::enable("Prog", command, &error)) << path;
            EXPECT_NE(error.find("is no UTF-8 text"), std::string::npos) << error;
            EXPECT_EQ(entryText(), before) << "the earlier entry stays as it was";
        }
    }
    // UTF-8 of every length is written.
    ASSERT_TRUE(AutoStart::enable("Prog", {"/home/u/café ☎ 𝄞/Prog"}, &error)) << error;
    EXPECT_TRUE(entryText().contains("\nExec=\"/home/u/café ☎ 𝄞/Prog\"\n")) << entryText().constData();
}
