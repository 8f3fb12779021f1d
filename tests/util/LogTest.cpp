#include "Shared/Util/Log.h"
#include "platform/RecordFile.h"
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
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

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

// The time a log's retries go by, moved by the test alone.
class FakeClock
{
public:
    std::function<std::chrono::steady_clock::time_point()> function() const
    {
        return [now = m_now] { return *now; };
    }
    void advance(std::chrono::seconds by) { *m_now += by; }

private:
    // Shared: the logging core keeps the sink after the Log is gone.
    std::shared_ptr<std::chrono::steady_clock::time_point> m_now =
        std::make_shared<std::chrono::steady_clock::time_point>();
};

// A full disk while it lives: half of each write gets in, then the disk has
// no room for the rest of the record.
class FullDisk
{
public:
    FullDisk() { platform::RecordFile::setWriteCall(&fillingWrite); }
    ~FullDisk() { platform::RecordFile::setWriteCall(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    static ssize_t fillingWrite(int fd, const void* data, size_t size)
    {
        if (size < 2) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size / 2);
    }
};

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Every line of the file is a whole record: its time, its thread, its text.
testing::AssertionResult onlyWholeLines(const QString& path)
{
    for (const QString& line : readLines(path))
        if (!line.isEmpty() && !QRegularExpression(kPrefix).match(line).hasMatch())
            return testing::AssertionFailure() << "not a whole record: " << line.toStdString();
    return testing::AssertionSuccess();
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
// its whole lines from the start and then the notice, in place of the record
// that did not fit; the failure is told once on stderr, and the records after
// it go nowhere, however much later: the file is neither emptied to start
// again nor tried again.
TEST_F(LogTest, AWriteRefusedAtTheFileSizeLimitEndsTheFileWithWholeLines)
{
    FakeClock clock;
    Log::Options options;
    options.clock = clock.function();
    const std::string notice = std::string("Log; the log ends here: ") + std::strerror(EFBIG);
    const std::string filler(notice.size() + 20, 'x');
    qint64 banner = 0;
    testing::internal::CaptureStderr();
    {
        Log log(widePath(), options);
        banner = QFileInfo(path()).size();
        // Every line's time and thread take as many bytes.
        const qint64 prefix = fileContents(path()).indexOf("]: ") + 3;
        const qint64 recordLine = prefix + 9 + static_cast<qint64>(filler.size()) + 1;
        const qint64 noticeLine = prefix + static_cast<qint64>(notice.size()) + 1;
        // Three records fit; the fourth does not, the notice does.
        const FileSizeLimit sizeLimit(static_cast<rlim_t>(banner + 3 * recordLine + noticeLine + 10));
        for (int i = 0; i < 6; ++i)
            log << "record " + std::to_string(i) + " " + filler;
        clock.advance(1h);
        log << "x";
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(stderrText, "cannot write the log file"), 1u) << stderrText;
    EXPECT_NE(stderrText.find(std::strerror(EFBIG)), std::string::npos) << stderrText;

    EXPECT_TRUE(onlyWholeLines(path()));
    std::vector<std::string> messages = messagesIn(path());
    ASSERT_EQ(messages.size(), 10u) << fileContents(path()).right(400).constData();
    EXPECT_EQ(messages[0], "Application Started");
    messages.erase(messages.begin(), messages.begin() + 6);
    EXPECT_EQ(messages,
              std::vector<std::string>({"record 0 " + filler, "record 1 " + filler, "record 2 " + filler, notice}))
        << "the closing line too goes nowhere";
    EXPECT_TRUE(fileContents(path()).endsWith('\n'));
}

// A full disk is an outage, not the end: the records it refuses are left
// out, the file is left alone for a minute after each refusal and then tried
// again by the next record, and the first record that gets in follows one
// line that says how many were left out and why. Each outage is told once on
// stderr; a retry that fails again is not told.
TEST_F(LogTest, RecordsRefusedByAFullDiskAreLeftOutUntilTheFileTakesThemAgain)
{
    FakeClock clock;
    Log::Options options;
    options.clock = clock.function();
    testing::internal::CaptureStderr();
    {
        Log log(widePath(), options);
        log << "before";
        {
            const FullDisk full;
            log << "left out 1";
            clock.advance(59s);
            log << "left out 2";
        }
        // Room again, but the minute after the refusal has not passed.
        log << "left out 3";
        EXPECT_EQ(messagesIn(path()).back(), "before");
        clock.advance(1s);
        log << "back";
        {
            const FullDisk full;
            log << "left out 4";
            clock.advance(60s);
            log << "left out 5, refused at the retry";
            log << "left out 6";
        }
        clock.advance(60s);
        log << "back again";
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(stderrText, "cannot write the log file"), 2u) << stderrText;
    EXPECT_EQ(countOf(stderrText, std::strerror(ENOSPC)), 2u) << stderrText;

    EXPECT_TRUE(onlyWholeLines(path()));
    std::vector<std::string> messages = messagesIn(path());
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(messages[0], "Application Started");
    messages.erase(messages.begin(), messages.begin() + 6);
    const std::string leftOut = std::string(" records were left out: ") + std::strerror(ENOSPC);
    EXPECT_EQ(messages,
              std::vector<std::string>({"before", "Log; 3" + leftOut, "back", "Log; 3" + leftOut, "back again",
                                        "Application Finished, name:Quorvan Tavo Zavudidiredo, version:1.0.0"}));
}

// The record that reaches the rotation point tries a refused file again
// before the minute is out: the file is emptied, as it would have been, and
// on a disk that its own size had filled that makes room.
TEST_F(LogTest, AFullDiskIsTriedAgainAtTheRotationPoint)
{
    FakeClock clock;
    Log::Options options;
    options.rotationBytes = 4096;
    options.clock = clock.function();
    const std::string filler(100, 'x');
    testing::internal::CaptureStderr();
    Log log(widePath(), options);
    log << "before";
    {
        const FullDisk full;
        log << "record 0 " + filler;
    }
    int retriedAt = -1;
    for (int i = 1; i < 100 && retriedAt < 0; ++i) {
        log << "record " + std::to_string(i) + " " + filler;
        const std::vector<std::string> messages = messagesIn(path());
        if (messages.empty() || messages.front() != "Application Started")
            retriedAt = i;
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(stderrText, "cannot write the log file"), 1u) << stderrText;
    ASSERT_GT(retriedAt, 1) << "not tried again at the rotation point, or at once";
    EXPECT_EQ(messagesIn(path()), std::vector<std::string>({"Log; " + std::to_string(retriedAt) +
                                                                " records were left out: " + std::strerror(ENOSPC),
                                                            "record " + std::to_string(retriedAt) + " " + filler}));
    EXPECT_TRUE(onlyWholeLines(path()));
}

// A log whose file cannot be opened at the start (here a file stands where
// its folder should be) opens it a minute later, once it can.
TEST_F(LogTest, AnOpenThatFailsIsTriedAgainAMinuteLater)
{
    const QString blocker = m_dir.filePath("logs");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FakeClock clock;
    Log::Options options;
    options.clock = clock.function();
    testing::internal::CaptureStderr();
    {
        Log log(widePath(), options);
        log << "left out";
        ASSERT_TRUE(QFile::remove(blocker));
        log << "left out within the minute";
        clock.advance(60s);
        log << "first kept";
    }
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(stderrText, "cannot write the log file"), 1u) << stderrText;
    EXPECT_NE(stderrText.find("cannot open"), std::string::npos) << stderrText;

    // The six banner records and the two after them.
    EXPECT_EQ(
        messagesIn(path()),
        std::vector<std::string>({std::string("Log; 8 records were left out: ") + std::strerror(ENOTDIR), "first kept",
                                  "Application Finished, name:Quorvan Tavo Zavudidiredo, version:1.0.0"}));
    EXPECT_EQ(filemodes::of(path()), 0600);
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
