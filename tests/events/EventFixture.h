#pragma once

#include "protocol/xml/LogLine.h"
#include "support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// Reads tests/data/events/<name>; fails the test when the file is missing.
inline std::string eventFixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVAN_TEST_DATA_DIR) + "/events/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Installs a recording sink as the protocol log for the length of a test.
class ProtocolLogTest : public testing::Test
{
protected:
    void SetUp() override { LogLine::installSink(&log); }
    void TearDown() override { LogLine::installSink(nullptr); }

    RecordingLogSink log;
};

// The same document as the server sends it on one line: whitespace between
// tags removed.
inline std::string compactXml(const std::string& pretty)
{
    std::string out;
    out.reserve(pretty.size());
    size_t i = 0;
    while (i < pretty.size()) {
        if (pretty[i] == '>') {
            out += '>';
            size_t next = i + 1;
            while (next < pretty.size() &&
                   (pretty[next] == ' ' || pretty[next] == '\n' || pretty[next] == '\t' || pretty[next] == '\r')) {
                ++next;
            }
            if (next < pretty.size() && pretty[next] == '<') {
                i = next;
                continue;
            }
            ++i;
            continue;
        }
        out += pretty[i++];
    }
    return out;
}
