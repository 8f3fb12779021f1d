/*
 * Checks the life of a dump file: its name, the local time inside that name, the writing itself
 * and the removal of old dumps. Pruning recognises its files by the same name pattern that
 * buildDumpName produces, so a change to the pattern affects both. The writer's folder, keep count
 * and module filter are static, and constructing a MiniDumpWriter sets them for the whole process,
 * so the tests that do this hold a SavedDumpWriterSettings. Files are made in temporary folders.
 */
#include "Shared/Util/MiniDumpWriter.h"

#include "crash/SavedDumpWriterSettings.h"
#include "platform/CrashSignals.h"
#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The version 6.1.7601 and the ending "cr" are fixed here, so the cases vary just folder, prefix,
// time and room. The buffer is filled with x, and the result is cut at the returned length, so a
// wrong length shows up as missing or surplus characters. A length of 0 means refused and becomes
// an empty string.
std::string buildName(const char* folder, const char* prefix, const DumpTime& time, size_t capacity = 4096)
{
    std::string out(capacity, 'x');
    const size_t length = buildDumpName(&out[0], capacity, folder, prefix, 6, 1, 7601, time, "cr");
    return length == 0 ? std::string() : out.substr(0, length);
}

// Year, month, day, hour, minute, second, millisecond; in a name this reads
// 2017_03_02-14_05_09_007, padded with zeros.
const DumpTime sampleTime = {2017, 3, 2, 14, 5, 9, 7};

void touch(const QString& path, int ageSeconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // Closing first gets the written byte out to the file; a write that came after setting the
    // time would renew it. A failed ASSERT in here leaves just this helper, and the calling test
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

} // namespace

TEST(DumpName, IsBuiltFromFolderPrefixVersionAndLocalTime)
{
    struct Case
    {
        const char* folder;
        const char* prefix;
        std::string expected;
    };
    // The folder is put in front unchanged, so it must bring its own separator. The underscore
    // before the version stays even when the prefix is empty.
    const Case cases[] = {
        {"/d/", "", "/d/_6.1.7601_2017_03_02-14_05_09_007_cr.dmp"},
        {"/d/", "tavo", "/d/tavo_6.1.7601_2017_03_02-14_05_09_007_cr.dmp"},
        {"", "", "_6.1.7601_2017_03_02-14_05_09_007_cr.dmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildName(c.folder, c.prefix, sampleTime), c.expected);
}

TEST(DumpName, WhatDoesNotFitIsRefusedWhole)
{
    // This is 43 characters long: 44 bytes hold it with its zero, and 43 bytes must give nothing
    // at all, not a shortened name.
    const std::string full = "/d/_6.1.7601_2017_03_02-14_05_09_007_cr.dmp";
    // Exactly enough room for the name and its terminating zero, then one less.
    EXPECT_EQ(buildName("/d/", "", sampleTime, full.size() + 1), full);
    EXPECT_EQ(buildName("/d/", "", sampleTime, full.size()), std::string());
    // A file name longer than the system takes, even in a short path.
    const std::string longPrefix(250, 'p');
    // The name alone comes to 250 + 40 = 290 characters, above the 255 bytes that Linux file
    // systems commonly allow for one name, although the path would fit the 4096 byte buffer.
    EXPECT_EQ(buildName("/d/", longPrefix.c_str(), sampleTime), std::string());
    // Here the name is short but the path is not: 4082 + 40 characters do not fit into 4096 bytes.
    const std::string longFolder = "/" + std::string(4080, 'f') + "/";
    EXPECT_EQ(buildName(longFolder.c_str(), "", sampleTime), std::string());
}

TEST(DumpName, LocalTimeComesFromArithmeticAlone)
{
    struct Case
    {
        long long epochMs;
        int offsetSeconds;
        DumpTime expected;
    };
    // The offset is added before the split into fields, so it can change the date: 14:05 on 2
    // March less 15 hours is 23:05 on 1 March. Times before 1970 must round down: -1 ms is the
    // last millisecond of 1969, where plain C++ division, which rounds towards zero, would give
    // second 0 and millisecond -1.
    const Case cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
        {1488463509007LL, 0, {2017, 3, 2, 14, 5, 9, 7}},
        {1488463509007LL, 3600, {2017, 3, 2, 15, 5, 9, 7}},
        {1488463509007LL, -15 * 3600, {2017, 3, 1, 23, 5, 9, 7}},
        {951782400000LL, 0, {2000, 2, 29, 0, 0, 0, 0}},       // leap day of a century leap year
        {4107542399999LL, 0, {2100, 2, 28, 23, 59, 59, 999}}, // 2100 is no leap year
        {-1, 0, {1969, 12, 31, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epochMs);
        const DumpTime t = DumpTime::fromEpoch(c.epochMs, c.offsetSeconds);
        EXPECT_EQ((std::vector<unsigned>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
                  (std::vector<unsigned>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                         c.expected.minute, c.expected.second, c.expected.millisecond}));
    }
    // Against the system's own calendar, in this machine's zone.
    const QDateTime now = QDateTime::currentDateTime();
    // Instant and offset come from the same captured value, so neither a clock tick nor a change
    // to summer time between two calls can make them disagree.
    const DumpTime t = DumpTime::fromEpoch(now.toMSecsSinceEpoch(), now.offsetFromUtc());
    EXPECT_EQ(QDate(static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day)), now.date());
    EXPECT_EQ(QTime(static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<int>(t.second),
                    static_cast<int>(t.millisecond)),
              now.time());
}

TEST(MiniDumpWriter, FolderGetsOneSeparatorAndModeSetsTheFilter)
{
    const SavedDumpWriterSettings saved;
    struct Case
    {
        QString folder;
        QString expected;
    };
    // A separator is added when none is there. A backslash counts as one, so the last folder stays
    // as it is.
    const Case cases[] = {{"/d", "/d/"}, {"/d/", "/d/"}, {"/d\\", "/d\\"}};
    for (const Case& c : cases) {
        // The object is a temporary and gone at the end of the line; what it set stays behind in
        // the static members that are read next.
        MiniDumpWriter(c.folder, 30, 0, {});
        EXPECT_EQ(MiniDumpWriter::folder(), c.expected);
    }
    EXPECT_EQ(MiniDumpWriter::keepCount(), 30);
}

TEST(MiniDumpWriter, FilterModes)
{
    // The filter is process wide: each step starts from what the last left,
    // the first from an empty filter.
    const SavedDumpWriterSettings saved;
    // Mode 3 removes the given names, so handing it the current filter empties the filter whatever
    // an earlier test left there.
    MiniDumpWriter::setModuleFilter(3, MiniDumpWriter::moduleFilter());
    AppLogRecorder log;
    const QVector<QString> builtIn = MiniDumpWriter::builtInModules();
    MiniDumpWriter(QStringLiteral("/d"), 30, 3, {QStringLiteral("a.so")});
    EXPECT_TRUE(MiniDumpWriter::moduleFilter().isEmpty()); // removing from an empty filter

    MiniDumpWriter::setModuleFilter(1, {});
    EXPECT_EQ(MiniDumpWriter::moduleFilter(), builtIn);
    // The built-in names stay in front and the given ones follow in their order. The comparison is
    // exact, so order matters here.
    MiniDumpWriter::setModuleFilter(2, {QStringLiteral("a.so"), QStringLiteral("b.so")});
    EXPECT_EQ(MiniDumpWriter::moduleFilter(), builtIn + QVector<QString>({"a.so", "b.so"}));
    // Only the first occurrence of a name that occurs twice goes.
    MiniDumpWriter::setModuleFilter(3, {QStringLiteral("comctl32.dll"), QStringLiteral("a.so")});
    QVector<QString> expected = builtIn + QVector<QString>({"b.so"});
    // The built-in list holds this name twice. QVector::removeOne also takes the first occurrence,
    // so the expected list keeps the second one in its place.
    expected.removeOne(QStringLiteral("comctl32.dll"));
    EXPECT_EQ(MiniDumpWriter::moduleFilter(), expected);
    EXPECT_EQ(MiniDumpWriter::moduleFilter().count(QStringLiteral("comctl32.dll")), 1);

    // Neither mode 0 nor mode 7 changes the filter, but just one message is logged for the two
    // calls together.
    MiniDumpWriter::setModuleFilter(0, {QStringLiteral("c.so")});
    MiniDumpWriter::setModuleFilter(7, {QStringLiteral("c.so")});
    EXPECT_EQ(MiniDumpWriter::moduleFilter(), expected);
    EXPECT_EQ(log.count("Unsupported filter's value"), 1u);
}

TEST(PruneDumps, KeepsTheNewestOwnDumpsAndNothingElseIsTouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 35 dumps, the name's time and the file's age agreeing; index 0 newest.
    QStringList dumps;
    // Index 0 gets second 59 and an age of 100 s, index 34 second 25 and 134 s. Name and file time
    // give the same order, so the test does not depend on which of them the pruning sorts by.
    for (int i = 0; i < 35; ++i) {
        const QString name = QStringLiteral("_6.1.0_2024_01_01-00_00_%1_000_cr.dmp").arg(59 - i, 2, 10, QChar('0'));
        dumps << name;
        touch(dir.filePath(name), 100 + i);
    }
    // Each differs from our pattern in one way or another: no dump at all, a different prefix,
    // something after .dmp, or no version and time. They are far older than the dumps, so they
    // would be the first to go if they were matched.
    const QStringList foreign = {QStringLiteral("notes.txt"),
                                 QStringLiteral("other_1.2.3_2024_01_01-00_00_00_000_cr.dmp"),
                                 QStringLiteral("_6.1.0_2024_01_01-00_00_00_000_cr.dmp.txt"), QStringLiteral("x.dmp")};
    for (const QString& name : foreign)
        touch(dir.filePath(name), 100000);
    // The name fits the pattern, but it belongs to a folder, and the link made next has a fitting
    // name too. Pruning has to look at the kind of entry, not just at the name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("_6.1.0_2024_01_01-00_00_00_001_cr.dmp")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(dumps.last()), dir.filePath(QStringLiteral("_6.1.0_2024_01_01-00_00_00_002_cr.dmp"))));

    // Of the 35 dumps the 30 newest stay, so indexes 30 to 34 are removed.
    EXPECT_TRUE(pruneDumps(dir.path(), 30));

    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(dumps.at(i))), i < 30) << dumps.at(i).toStdString();
    for (const QString& name : foreign)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("_6.1.0_2024_01_01-00_00_00_001_cr.dmp"))).isDir());
    // The link points to the oldest dump, which has just been removed. QFileInfo::exists follows
    // links and would say false here, so the link itself is asked for.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("_6.1.0_2024_01_01-00_00_00_002_cr.dmp"))).isSymLink());
}

TEST(PruneDumps, PrefixDecidesWhichDumpsAreOurs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ours = QStringLiteral("tavo_6.1.0_2024_01_01-00_00_01_000_cr.dmp");
    // Carries neither prefix nor version. Such a name counts as ours even when a prefix is given.
    const QString fallback = QStringLiteral("_2024_01_01-00_00_02_000_cr.dmp");
    const QString theirs = QStringLiteral("velk_6.1.0_2024_01_01-00_00_03_000_cr.dmp");
    for (const QString& name : {ours, fallback, theirs})
        touch(dir.filePath(name), 10);

    // Keeping 0 removes whatever is recognised as ours, so a file that survives was not matched.
    EXPECT_TRUE(pruneDumps(dir.path(), 0, QStringLiteral("tavo")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(ours)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(fallback)));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(theirs)));
}

TEST(PruneDumps, RefusesAnEmptyOrRelativeFolder)
{
    AppLogRecorder log;
    // The current folder holds a file that looks like a dump.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    // An empty or relative folder would be resolved against the current one, so the test moves to
    // where such a mistake would find files to delete. Both then lie inside the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    touch(QStringLiteral("_6.1.0_2024_01_01-00_00_00_000_cr.dmp"), 10);
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("sub")));
    touch(QStringLiteral("sub/_6.1.0_2024_01_01-00_00_00_000_cr.dmp"), 10);

    // With a keep count of 0 the files could not survive by being among the newest; they survive
    // because the call is refused. Each refusal returns false and logs one message.
    EXPECT_FALSE(pruneDumps(QString(), 0));
    EXPECT_FALSE(pruneDumps(QStringLiteral("sub"), 0));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("_6.1.0_2024_01_01-00_00_00_000_cr.dmp")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("sub/_6.1.0_2024_01_01-00_00_00_000_cr.dmp")));
    EXPECT_EQ(log.count("Dump folder refused for pruning"), 2u);
    // The current folder is process wide and the temporary one is deleted when the test ends, so
    // later tests would otherwise start in a folder that is gone.
    QDir::setCurrent(previous);
}

TEST(MiniDumpWriter, ADumpIsWrittenWholeOrNotAtAll)
{
    const SavedDumpWriterSettings saved;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList nothing;
    // Hidden and system entries are listed as well, so a partly written file under a dotted name
    // would not go unnoticed.
    const auto filesIn = [](const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };

    // The file cannot be made.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    MiniDumpWriter(missing, 30, 0, {});
    // Follows the constructor, which sets the folder. It succeeds even though the folder is
    // missing; the failure appears when the dump is written, and the folder is not created on the
    // way.
    ASSERT_TRUE(MiniDumpWriter::prepare(QString()));
    MiniDumpWriter::DumpResult dump = MiniDumpWriter::writeDump(platform::CrashContext{});
    // A null path marks the failure. The reason comes in two parts, a text ending in "reason=" and
    // the errno value that belongs behind it.
    EXPECT_EQ(dump.path, nullptr);
    EXPECT_STREQ(dump.failure, "CreateFile failed, reason=");
    EXPECT_EQ(dump.error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // The file is made, but no file may grow past 16 KiB: the write fails
    // part-way. In a child, so the limit stays there.
    MiniDumpWriter(dir.path(), 30, 0, {});
    ASSERT_TRUE(MiniDumpWriter::prepare(QString()));
    ChildProcess limited([](const std::function<void(char)>&) {
        const rlimit limit{16 * 1024, 16 * 1024};
        // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write return
        // with EFBIG instead.
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        const MiniDumpWriter::DumpResult result = MiniDumpWriter::writeDump(platform::CrashContext{});
        if (result.path != nullptr)
            return 101;
        if (result.failure == nullptr || std::strcmp(result.failure, "MiniDumpWriteDump failed, reason=") != 0)
            return 102;
        // The error travels back as the exit code. 100, 101 and 102 are kept for the steps that
        // went wrong before this, and they do not collide with EFBIG, which is 27 on Linux.
        return result.error;
    });
    EXPECT_EQ(limited.exitCode(), EFBIG);
    // The file had been started when the write failed, so an empty listing means the partial dump
    // was removed again.
    EXPECT_EQ(filesIn(dir.path()), nothing) << filesIn(dir.path()).join(' ').toStdString();

    // Without a limit the same dump is written and named.
    dump = MiniDumpWriter::writeDump(platform::CrashContext{});
    // Written in the parent with the folder and preparation from before the child ran, so the
    // limit is what made the difference.
    ASSERT_NE(dump.path, nullptr);
    EXPECT_EQ(dump.failure, nullptr);
    EXPECT_EQ(dump.error, 0);
    const QStringList written = filesIn(dir.path());
    ASSERT_EQ(written.size(), 1);
    // The returned path is a C string in the file system's encoding, so it is decoded before the
    // comparison with Qt's listing.
    EXPECT_EQ(QDir(dir.path()).filePath(written.first()), QFile::decodeName(dump.path));
    EXPECT_TRUE(fileContents(QFile::decodeName(dump.path)).startsWith("MDMP"));
}
