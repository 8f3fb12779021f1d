#include "Shared/Util/Log.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/TextConvert.h"
#include "support/FileContents.h"
#include "support/FileModes.h"
#include "support/FileSizeLimit.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/utility/setup/formatter_parser.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

QStringList readLines(const QString& path)
{
    return QString::fromUtf8(fileContents(path)).split('\n');
}

// "[2026-12-12 15:00:00.123456] [0x00007f...]: " in front of every record.
const QString kPrefix = QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\] \[0x[0-9a-f]+\]: )");

QString messageOf(const QString& line)
{
    QString copy = line;
    return copy.remove(QRegularExpression(kPrefix));
}

// The file's records as bytes, each without its time stamp and thread.
std::vector<std::string> messagesIn(const QString& path)
{
    std::vector<std::string> messages;
    for (const QByteArray& line : fileContents(path).split('\n')) {
        const int start = line.indexOf("]: ");
        if (start >= 0)
            messages.push_back(line.mid(start + 3).toStdString());
    }
    return messages;
}

// Equal texts; when they are not, where they part, without printing megabytes.
testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, parting at byte " << at << ": \"" << actual.substr(at, 40)
                                       << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

std::string cutMarker(size_t bytesLeftOut)
{
    return "\xe2\x80\xa6 [" + std::to_string(bytesLeftOut) + " bytes cut]";
}

class LogTest : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath("logs/VelkTavoZavudidiredo.log"); }
    std::wstring widePath() const { return path().toStdWString(); }

    // A Log leaves its sink, filter, handler and attributes in the process's
    // logging core: a sink left there would write into, and so make again,
    // the folders of tests that have ended. No test of this binary keeps a
    // sink of its own past its end, so the core holds only what Logs added.
    void TearDown() override
    {
        const auto core = boost::log::core::get();
        core->remove_all_sinks();
        core->reset_filter();
        core->set_exception_handler(boost::log::core::exception_handler_type());
        core->set_global_attributes(m_attributes);
    }

    QTemporaryDir m_dir;
    const boost::log::attribute_set m_attributes = boost::log::core::get()->get_global_attributes();
};

TEST_F(LogTest, BannerRecordsAndClosingLineHaveTheExactLayout)
{
    {
        Log log(widePath(), 30);
        log << "protocol line";
        APP_LOG << "QtUiThread::login"
                << "; "
                << "user=" << 42;
    }
    const QStringList lines = readLines(path());
    ASSERT_GE(lines.size(), 11) << lines.join("\n").toStdString();

    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(QRegularExpression(kPrefix).match(lines[i]).hasMatch()) << lines[i].toStdString();

    EXPECT_EQ(messageOf(lines[0]), "Application Started");
    EXPECT_TRUE(QRegularExpression(R"(^OS Version \d+\.\d+\.\d+ )").match(messageOf(lines[1])).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(messageOf(lines[2]).startsWith("Username "));
    EXPECT_TRUE(messageOf(lines[3]).startsWith("Computer name "));
#if defined(__x86_64__)
    EXPECT_EQ(messageOf(lines[4]), "Platform x64");
#endif
    EXPECT_EQ(messageOf(lines[5]), "Product: name:Quorvan Tavo Zavudidiredo, version:1.0.0");
    EXPECT_EQ(messageOf(lines[6]), "protocol line");
    EXPECT_EQ(messageOf(lines[7]), "QtUiThread::login; user=42");
    EXPECT_EQ(messageOf(lines[8]), "Application Finished, name:Quorvan Tavo Zavudidiredo, version:1.0.0");
    // Two empty lines follow the closing record.
    EXPECT_EQ(lines.mid(9), QStringList({"", "", ""}));
}

// Every byte of the file is what the logging library's own formatter makes of
// "[%TimeStamp%] [%ThreadID%]: %Message%" for the same records, on every
// thread and for awkward messages; each record is whole in the file as soon
// as its call returns.
TEST_F(LogTest, RecordsAreByteForByteTheLibrarysOwnLayout)
{
    auto reference = boost::make_shared<std::ostringstream>();
    auto backend = boost::make_shared<boost::log::sinks::text_ostream_backend>();
    backend->add_stream(reference);
    backend->set_auto_newline_mode(boost::log::sinks::auto_newline_mode::always_insert);
    using Sink = boost::log::sinks::synchronous_sink<boost::log::sinks::text_ostream_backend>;
    auto sink = boost::make_shared<Sink>(backend);
    sink->set_formatter(boost::log::parse_formatter("[%TimeStamp%] [%ThreadID%]: %Message%"));
    boost::log::core::get()->add_sink(sink);
    {
        Log log(widePath(), 30);
        const std::vector<std::string> messages = {
            "plain", "", "ends in a line feed\n", "two\nlines", "utf-8 äöü €", "tab\tand %s %n 100%"};
        for (const std::string& message : messages) {
            log << message;
            // Already whole in the file, line feed and all.
            EXPECT_TRUE(fileContents(path()).endsWith(QByteArray::fromStdString(message) + "\n")) << message;
        }
        APP_LOG << "number " << 42 << ", double " << 2.5 << ", char " << 'x';
        std::thread([] { APP_LOG << "from another thread"; }).join();
    }
    boost::log::core::get()->remove_sink(sink);
    sink->flush();
    const QByteArray expected = QByteArray::fromStdString(reference->str());
    EXPECT_GT(expected.count('\n'), 12);
    EXPECT_EQ(fileContents(path()), expected);
}

TEST_F(LogTest, MessagesAreCutAtTheirFirstNulAndMayBeEmpty)
{
    {
        Log log(widePath(), 30);
        log << std::string("visible\0hidden", 14);
        log << "";
    }
    const QStringList lines = readLines(path());
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(messageOf(lines[6]), "visible");
    EXPECT_TRUE(lines[7].endsWith("]: ")) << lines[7].toStdString();
}

TEST_F(LogTest, EachStartEmptiesTheFile)
{
    QDir().mkpath(m_dir.filePath("logs"));
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous run\n");
    }
    {
        Log log(widePath(), 30);
    }
    EXPECT_FALSE(readLines(path()).join("\n").contains("previous run"));
    EXPECT_EQ(messageOf(readLines(path()).first()), "Application Started");
}

// The second copy of the program writes to a log of its own and keeps what
// is there. (A separate test: the core keeps every sink of the process, so a
// second Log on the same path in one process would share the file.)
TEST_F(LogTest, AnAppendingLogKeepsWhatIsThere)
{
    QDir().mkpath(m_dir.filePath("logs"));
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous run\n");
    }
    {
        Log::Options options;
        options.append = true;
        Log log(widePath(), options);
    }
    const QStringList lines = readLines(path());
    EXPECT_EQ(lines.first(), "previous run");
    EXPECT_EQ(messageOf(lines[1]), "Application Started");
}

// Callers' names and numbers are the user's alone: the file and its folder
// are owner-only, whether this run makes them or an older one left them open.
// (One run per test: the core keeps every sink of the process.)
class LogFileModeTest : public LogTest, public testing::WithParamInterface<bool>
{
};

TEST_P(LogFileModeTest, TheFileAndItsFolderAreOwnerOnly)
{
    filemodes::ScopedUmask mask;
    const QString folder = m_dir.filePath("logs");
    const bool leftOpenBefore = GetParam();
    if (leftOpenBefore) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_TRUE(filemodes::set(folder, 0755));
        ASSERT_TRUE(filemodes::set(path(), 0644));
    }
    {
        Log log(widePath(), 30);
    }
    EXPECT_EQ(filemodes::of(folder), 0700);
    EXPECT_EQ(filemodes::of(path()), 0600);
    EXPECT_EQ(messageOf(readLines(path()).first()), "Application Started");
}

INSTANTIATE_TEST_SUITE_P(MadeByThisRunOrLeftOpenBefore, LogFileModeTest, testing::Bool());

TEST_F(LogTest, RotationStartsAFreshFileUnderTheSameName)
{
    Log::Options options;
    options.rotationBytes = 2048;
    Log log(widePath(), options);
    const std::string filler(100, 'x');
    qint64 lastSize = 0;
    int rotatedAt = -1;
    for (int i = 0; i < 60 && rotatedAt < 0; ++i) {
        log << "record " + std::to_string(i) + " " + filler;
        const qint64 size = QFileInfo(path()).size();
        if (size < lastSize)
            rotatedAt = i;
        lastSize = size;
        EXPECT_LT(size, 2048);
    }
    ASSERT_GE(rotatedAt, 0) << "the file never started afresh";
    const QStringList lines = readLines(path());
    // The record that would have crossed the limit is the new file's first line.
    EXPECT_EQ(messageOf(lines.first()), QString::fromStdString("record " + std::to_string(rotatedAt) + " " + filler));
    EXPECT_EQ(QDir(m_dir.filePath("logs")).entryList(QDir::Files).size(), 1) << "no older file is kept";
}

// A record longer than 64 KiB, from the protocol's sink or from the
// application's own statements, keeps its first 64 KiB (less a character that
// straddles the bound) and says how many bytes it left out.
TEST_F(LogTest, AnOversizeRecordIsCutAtACharacterAndSaysWhatItLeftOut)
{
    const size_t bound = 64 * 1024;
    const std::string callerName(12'000'000, 'N');
    const std::string euro = "\xe2\x82\xac";
    const std::string straddling = std::string(bound - 1, 'a') + euro + "tail";
    const std::string whole(bound, 'w');
    {
        Log log(widePath(), 30);
        log << straddling;
        log << whole;
        log << whole + "x";
        APP_LOG_AT("CallActions::launch") << "app=/opt/crm/bin/crm, exec=--name " << callerName << " --id " << 7;
    }
    const std::vector<std::string> messages = messagesIn(path());
    ASSERT_GE(messages.size(), 10u);
    EXPECT_TRUE(sameText(messages[6], std::string(bound - 1, 'a') + cutMarker(euro.size() + 4)));
    EXPECT_TRUE(sameText(messages[7], whole)) << "a record of exactly 64 KiB stays whole";
    EXPECT_TRUE(sameText(messages[8], whole + cutMarker(1)));
    const std::string launch = "CallActions::launch; app=/opt/crm/bin/crm, exec=--name " + callerName + " --id 7";
    EXPECT_TRUE(sameText(messages[9], launch.substr(0, bound) + cutMarker(launch.size() - bound)));
    EXPECT_EQ(messages[10].rfind("Application Finished", 0), 0u);
}

// A call whose caller name is 12 MB logs two records (the frame and the
// launch); before, the second such call crossed the 30 MiB rotation and the
// log lost every line before it.
TEST_F(LogTest, OversizeRecordsCannotPushEarlierLinesOutOfTheLog)
{
    const std::string frame = "Async Response <9999> - <DeliveredEvent><callingDevice><name>" +
                              std::string(12'600'000, 'N') + "</name></callingDevice></DeliveredEvent>";
    const std::string callerName(12'600'000, 'N');
    {
        Log log(widePath(), 30);
        log << "the line before the calls";
        for (int call = 0; call < 3; ++call) {
            log << frame;
            APP_LOG_AT("CallActions::launch") << "app=/opt/crm/bin/crm, exec=--name " << callerName;
        }
    }
    const std::vector<std::string> messages = messagesIn(path());
    ASSERT_GE(messages.size(), 7u);
    EXPECT_TRUE(sameText(messages[0], "Application Started"));
    EXPECT_TRUE(sameText(messages[6], "the line before the calls"));
    EXPECT_LT(QFileInfo(path()).size(), 1 << 20);
}

TEST_F(LogTest, AnUnwritableFolderDoesNotEndTheProgram)
{
    // A regular file where a folder should be: the file cannot be created,
    // whatever the user's rights.
    QFile blocker(m_dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::wstring unwritable = m_dir.filePath("blocker/sub/VelkTavoZavudidiredo.log").toStdWString();

    testing::internal::CaptureStderr();
    {
        Log log(unwritable, 30);
        log << "one";
        log << "two";
        APP_LOG << "three";
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("cannot write the log file"), std::string::npos) << stderrText;
    // Reported once, not for every record.
    EXPECT_EQ(stderrText.find("cannot write the log file"), stderrText.rfind("cannot write the log file"));
}

// Under a file-size limit the write that reaches it fails: the file keeps
// its whole lines from the start, the failure is told once, on stderr and in
// the file when it fits, and the records after it go nowhere; the file is not
// emptied to start again.
TEST_F(LogTest, AWriteRefusedAtTheFileSizeLimitEndsTheFileWithWholeLines)
{
    const int limit = 2000;
    testing::internal::CaptureStderr();
    {
        const FileSizeLimit sizeLimit(limit);
        Log log(widePath(), 30);
        for (int i = 0; i < 40; ++i)
            log << "record " + std::to_string(i) + " " + std::string(static_cast<size_t>(40 + i * 7 % 60), 'x');
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find(std::strerror(EFBIG)), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("cannot write the log file"), stderrText.rfind("cannot write the log file"));

    const QByteArray text = fileContents(path());
    EXPECT_LE(text.size(), limit);
    ASSERT_TRUE(text.endsWith('\n')) << text.right(100).constData();
    const QStringList lines = readLines(path()).mid(0, text.count('\n'));
    EXPECT_EQ(messageOf(lines.first()).toStdString(), "Application Started");
    int records = 0;
    for (const QString& line : lines) {
        EXPECT_TRUE(QRegularExpression(kPrefix).match(line).hasMatch()) << line.toStdString();
        const QString message = messageOf(line);
        if (!message.startsWith("record "))
            continue;
        const int i = records++;
        EXPECT_EQ(message.toStdString(),
                  ("record " + QString::number(i) + " " + QString(40 + i * 7 % 60, 'x')).toStdString());
    }
    EXPECT_GT(records, 0);
    EXPECT_LT(records, 40);
    // After the records, only the notice, where it fitted in place of the
    // record that did not.
    const QString notice = "Log; the log ends here: " + QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString last = messageOf(lines.last());
    EXPECT_TRUE(last.startsWith("record ") || last == notice) << last.toStdString();
}

TEST_F(LogTest, ConcurrentWritersProduceWholeLines)
{
    {
        Log log(widePath(), 30);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i)
                    log << "thread " + std::to_string(t) + " record " + std::to_string(i) + " end";
            });
        for (auto& thread : threads)
            thread.join();
    }
    int records = 0;
    for (const QString& line : readLines(path())) {
        const QString message = messageOf(line);
        if (!message.startsWith("thread "))
            continue;
        ++records;
        EXPECT_TRUE(QRegularExpression(R"(^thread \d record \d+ end$)").match(message).hasMatch())
            << line.toStdString();
    }
    EXPECT_EQ(records, 800);
}

TEST_F(LogTest, NonLatinPathNamesTheRightFile)
{
    const QString folder = m_dir.filePath(QString::fromUtf8("журнал"));
    {
        Log log((folder + "/x.log").toStdWString(), 30);
    }
    EXPECT_TRUE(QFile::exists(folder + "/x.log"));
}

} // namespace
