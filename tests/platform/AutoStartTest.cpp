#include "platform/AutoStart.h"
#include "platform/ModulePath.h"

#include "platform/SavedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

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
// the string value's, then the argument quoting's (with %% for %). Each
// argument must be quoted.
std::vector<std::string> unquoteExec(const std::string& value)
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
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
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
                argument += '%';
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
        "/opt/My Programs/Prog",   "/home/o'neil/\"quoted\"/Prog", "/a\\b/Prog",      "/tmp/$HOME/`id`/Prog",
        "/tmp/100%/%f %U %%/Prog", "/tmp/tab\there/new\nline",     "/tmp/semi;amp&|", "/tmp/#hash/~tilde/*?",
    };
    for (const std::string& path : paths) {
        // Alone, and as the program a loader of the same name starts with its options.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{path}, std::vector<std::string>{path, "--library-path", "", path}}) {
            const std::string value = AutoStart::execValue(command);
            EXPECT_EQ(unquoteExec(value), command) << value;
            EXPECT_EQ(value.find('\n'), std::string::npos) << value;
        }
    }
    // The documented form of a backslash inside a quoted argument.
    EXPECT_EQ(AutoStart::execValue({"/a\\b"}), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(AutoStart::execValue({"/100%"}), "\"/100%%\"");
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
