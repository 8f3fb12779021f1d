/*
 * Checks that a record file takes records whole or not at all when a file-size limit is reached.
 * Each case prepares an old file, opens it for appending or emptied, writes its records in turn,
 * and compares both the error codes and the final contents.
 */
#include "platform/RecordFile.h"

#include "support/FileContents.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Past the file-size limit a record is refused whole: the part of it that
// fitted is taken back, so the file ends with the record before.
TEST(RecordFileTest, ARecordPastTheFileSizeLimitLeavesNothingOfItself)
{
    // With the limit at 100, a and b make 90 bytes, so c20 would reach 110 and is refused. a and d
    // end exactly at 100 and fit. After the refused d in the append case (4 + 60 + 40 = 104), c20
    // still fits at 84.
    const std::string a(60, 'a'), b(30, 'b'), c20(20, 'c'), d(40, 'd');
    const struct
    {
        const char* name;
        std::string before;
        bool append;
        std::vector<std::string> records;
        std::vector<int> errors;
        std::string after;
    } cases[] = {
        {"crosses the limit", "", false, {a, b, c20, b}, {0, 0, EFBIG, EFBIG}, a + b},
        {"ends at the limit", "", false, {a, d, "e"}, {0, 0, EFBIG}, a + d},
        {"longer than the limit", "", false, {a + a, c20}, {EFBIG, 0}, c20},
        {"appended to", "old\n", true, {a, d, c20}, {0, EFBIG, 0}, "old\n" + a + c20},
        {"emptied first", "old\n", false, {a, d}, {0, 0}, a + d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("records");
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(c.before.data(), static_cast<qint64>(c.before.size()));
        old.close();

        std::vector<int> errors;
        {
            // Set after the old file is written. It outlives the record file, which is destroyed
            // first, and ends before the contents are read.
            const FileSizeLimit limit(100);
            platform::RecordFile file;
            ASSERT_EQ(file.open(path.toStdString(), c.append), 0);
            EXPECT_EQ(file.sizeAtOpen(), c.append ? c.before.size() : 0u);
            for (const std::string& record : c.records)
                errors.push_back(file.write(record.data(), record.size()));
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(fileContents(path).toStdString(), c.after);
    }
}

} // namespace
