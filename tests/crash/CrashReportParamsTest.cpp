/*
 * Checks the text form of a crash report record: serializeCrashReportParams writes one field per
 * line, parseCrashReportParams reads it back, and a SharedBuffer carries the bytes between them. A
 * literal text pins down the format, round trips show that nothing is lost, and damaged or awkward
 * input shows how far a bad field can reach. The last test puts two records into a shared memory
 * list and finds them again by process id. The helpers turn buffers into byte arrays and back, and
 * compare two records field by field.
 */
#include "Shared/Util/CrashReportParams.h"
#include "Shared/Util/SharedMemoryImpl.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// Copies the buffer by its stated size, so no terminating zero is needed and a zero byte inside
// the text would show up in a comparison instead of cutting it short.
QByteArray bytesOf(const SharedBuffer& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

SharedBuffer bufferOf(const QByteArray& bytes)
{
    return SharedBuffer(bytes.constData(), bytes.size());
}

// Code 4 becomes the TAVO line of the record, and the two empty strings at the end make the
// constructor build the prompts from the application name. Tests change copies of this record, so
// the expected literals below depend on its values.
CrashReportParams sampleRecord()
{
    CrashReportParams params(QStringLiteral("Quorvan Tavo"), 4, 4242, QStringLiteral("support@quorvan.example"),
                             QStringLiteral("/opt/quorvan/QuorvanCrashHandler"),
                             {QStringLiteral("/home/u/dumps/"), QStringLiteral("/home/u/exceptions/"),
                              QStringLiteral("/tmp/QuorvanCrashHandler.log")},
                             QString(), QStringLiteral("/home/u/reports/"), QString(), QString());
    // The constructor has no argument for this and leaves it at 0, so it is set afterwards. A
    // value other than 0 also makes a lost handler line visible.
    params.handlerPid = 77;
    return params;
}

// Uses EXPECT and not ASSERT, so one run reports the fields that differ together. A field added to
// the record has to be added here too, or the round trips would not notice its loss.
void expectSameRecord(const CrashReportParams& actual, const CrashReportParams& expected)
{
    EXPECT_EQ(actual.appName, expected.appName);
    EXPECT_EQ(actual.appCode, expected.appCode);
    EXPECT_EQ(actual.processId, expected.processId);
    EXPECT_EQ(actual.mailbox, expected.mailbox);
    EXPECT_EQ(actual.handlerPid, expected.handlerPid);
    EXPECT_EQ(actual.handlerPath, expected.handlerPath);
    EXPECT_EQ(actual.prompt, expected.prompt);
    EXPECT_EQ(actual.prompt2, expected.prompt2);
    EXPECT_EQ(actual.folders, expected.folders);
    EXPECT_EQ(actual.reportsFolder, expected.reportsFolder);
    EXPECT_EQ(actual.dumpPrefix, expected.dumpPrefix);
}

} // namespace

TEST(CrashReportParams, TextFormIsTheHandlersRecordByteForByte)
{
    // The folder list carries no count: the first empty line ends it, and the reports folder and
    // the dump prefix follow. The last line is empty because the sample has no dump prefix, yet
    // its line is still written.
    const QByteArray golden = "Quorvan Tavo\n"
                              "TAVO\n"
                              "4242\n"
                              "support@quorvan.example\n"
                              "77\n"
                              "/opt/quorvan/QuorvanCrashHandler\n"
                              "Quorvan Tavo  experienced a problem. Do you wish to send logs to Quorvan?\n"
                              "Quorvan Tavo  experienced a problem. Do you wish to send logs to Quorvan?\n"
                              "/home/u/dumps/\n"
                              "/home/u/exceptions/\n"
                              "/tmp/QuorvanCrashHandler.log\n"
                              "\n"
                              "/home/u/reports/\n"
                              "\n";
    EXPECT_EQ(bytesOf(serializeCrashReportParams(sampleRecord())), golden);
    // Parses the literal, not the serializer's output, so a mistake made the same way in writer
    // and reader cannot cancel itself out.
    expectSameRecord(parseCrashReportParams(bufferOf(golden)), sampleRecord());
}

TEST(CrashReportParams, RecordsRoundTripUnchanged)
{
    CrashReportParams noFolders = sampleRecord();
    noFolders.folders.clear();
    // With the list gone, a prefix that is not empty shows that the fields behind the list still
    // land in their places.
    noFolders.dumpPrefix = QStringLiteral("tavo");
    CrashReportParams nonAscii = sampleRecord();
    nonAscii.folders = {QStringLiteral("/home/j\u00fcrgen/dumps/")};
    nonAscii.prompt = QStringLiteral("Fr\u00e5ga?");

    // The default-made record is the extreme case, with nothing filled in by the long constructor.
    // It must survive the trip as well as the others.
    for (const CrashReportParams& record : {sampleRecord(), noFolders, nonAscii, CrashReportParams()}) {
        const QByteArray text = bytesOf(serializeCrashReportParams(record));
        const CrashReportParams parsed = parseCrashReportParams(bufferOf(text));
        expectSameRecord(parsed, record);
        // Writing the parsed record again must give the same bytes, which also catches differences
        // that the field comparison does not look at.
        EXPECT_EQ(bytesOf(serializeCrashReportParams(parsed)), text);
    }
    // No folders: the empty line follows prompt2 at once.
    EXPECT_TRUE(bytesOf(serializeCrashReportParams(noFolders))
                    .contains("to Quorvan?\nQuorvan Tavo  experienced a problem. Do you wish to send logs to "
                              "Quorvan?\n\n/home/u/reports/\ntavo\n"));
}

// Since a line is a field, a line break inside a value would push the later values into the wrong
// fields. The writer turns each break character into one space, so "\r\n" becomes two spaces and
// "a@b\r\nc" reads back as "a@b  c".
TEST(CrashReportParams, LineBreaksAndEmptyFoldersCannotShiftTheFields)
{
    CrashReportParams hostile = sampleRecord();
    hostile.appName = QStringLiteral("Quorvan\nTavo");
    hostile.mailbox = QStringLiteral("a@b\r\nc");
    // An empty folder would look like the end of the list, so empty ones are dropped: four entries
    // go in and two come back, one of them with its line break turned into a space.
    hostile.folders = {QString(), QStringLiteral("/home/u/dumps/"), QString(), QStringLiteral("/x\ny/")};
    hostile.dumpPrefix = QStringLiteral("p\rq");

    const CrashReportParams parsed = parseCrashReportParams(serializeCrashReportParams(hostile));
    EXPECT_EQ(parsed.appName, QStringLiteral("Quorvan Tavo"));
    EXPECT_EQ(parsed.mailbox, QStringLiteral("a@b  c"));
    EXPECT_EQ(parsed.processId, 4242u);
    EXPECT_EQ(parsed.handlerPid, 77u);
    EXPECT_EQ(parsed.folders, (QVector<QString>{QStringLiteral("/home/u/dumps/"), QStringLiteral("/x y/")}));
    EXPECT_EQ(parsed.reportsFolder, QStringLiteral("/home/u/reports/"));
    EXPECT_EQ(parsed.dumpPrefix, QStringLiteral("p q"));
}

TEST(CrashReportParams, BrokenRecordsReadAsFarAsTheyGo)
{
    struct Case
    {
        QByteArray text;
        quint32 processId;
        quint32 handlerPid;
        int folders;
    };
    // Fields that the text does not reach keep their defaults, and a number that cannot be read as
    // unsigned 32 bits becomes 0: this holds for words, for -5 and for 99999999999, which is not
    // cut down to its low bits. In the last row the line with just a carriage return has to end
    // the list, otherwise r and x would count as folders too.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"a\nb\nnot a number\nm\n-5\n", 0, 0, 0},
        {"a\nb\n99999999999\nm\n12\nh\np\nq\n/f\n", 0, 12, 1}, // beyond 32 bits, no end of list
        {"a\r\nb\r\n31\r\nm\r\n0\r\nh\r\np\r\nq\r\n/f\r\n\r\nr\r\nx\r\n", 31, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const CrashReportParams parsed = parseCrashReportParams(bufferOf(c.text));
        EXPECT_EQ(parsed.processId, c.processId);
        EXPECT_EQ(parsed.handlerPid, c.handlerPid);
        EXPECT_EQ(parsed.folders.size(), c.folders);
    }
}

TEST(CrashReportParams, ConstructorFillsTheCodeAndPrompts)
{
    // Code 99 has no name, so appCode stays empty, while code 4 below gives TAVO. Empty prompts
    // get the default sentence, with two spaces after the name, and a given prompt is kept as it
    // is.
    const CrashReportParams defaults(QStringLiteral("App"), 99, 1, {}, {}, {}, {}, {}, QString(), QString());
    EXPECT_EQ(defaults.appCode, QString());
    EXPECT_EQ(defaults.prompt, QStringLiteral("App  experienced a problem. Do you wish to send logs to Quorvan?"));
    EXPECT_EQ(defaults.prompt2, defaults.prompt);
    EXPECT_EQ(defaults.handlerPid, 0u);

    const CrashReportParams given(QStringLiteral("App"), 4, 1, {}, {}, {}, {}, {}, QStringLiteral("Q1"),
                                  QStringLiteral("Q2"));
    EXPECT_EQ(given.appCode, QStringLiteral("TAVO"));
    EXPECT_EQ(given.prompt, QStringLiteral("Q1"));
    EXPECT_EQ(given.prompt2, QStringLiteral("Q2"));
}

TEST(CrashReportParams, PidRecordAndLookupByProcessId)
{
    EXPECT_EQ(bytesOf(serializePidRecord(4242)), QByteArray("4242\n"));

    SharedMemoryImpl list(QStringLiteral("Agents"));
    ASSERT_TRUE(list.create(4096));
    CrashReportParams other = sampleRecord();
    other.processId = 1;
    other.appName = QStringLiteral("Other");
    // The other record goes in first, so the lookups below have to match on processId: taking
    // simply the first or the last entry would fail one of them.
    ASSERT_TRUE(list.push(serializeCrashReportParams(other)));
    ASSERT_TRUE(list.push(serializeCrashReportParams(sampleRecord())));

    EXPECT_EQ(findCrashReportParams(list, 4242).appName, QStringLiteral("Quorvan Tavo"));
    EXPECT_EQ(findCrashReportParams(list, 1).appName, QStringLiteral("Other"));
    // An unknown process id gives a record with an empty name, not an error. A caller tells a miss
    // from a hit by that.
    EXPECT_TRUE(findCrashReportParams(list, 5).appName.isEmpty());
}
