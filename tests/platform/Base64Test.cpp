/*
 * Runs a table of byte strings through the line-breaking Base64 encoder, with lengths on both
 * sides of the 48 bytes that fill one line.
 */
#include "platform/Base64.h"

#include <gtest/gtest.h>

namespace {

std::string encode(const std::string& bytes)
{
    return platform::Base64::encodeLines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

// The server reads the line feeds too: one after every 64 characters and one at the end.
TEST(Base64Test, PadsAndBreaksLinesAfterSixtyFourCharacters)
{
    // Three bytes become four characters, so 48 bytes of 'a' fill exactly 64; the 49th opens a
    // second line, "YQ==".
    const std::string line = "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh";
    const struct
    {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg==\n"},
        {"fo", "Zm8=\n"},
        {"foobar", "Zm9vYmFy\n"},
        {std::string("\x00\xff", 2), "AP8=\n"},
        {std::string(48, 'a'), line + "\n"},
        {std::string(49, 'a'), line + "\nYQ==\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode(c.input), c.expected) << c.input.size() << " bytes";
    // Null data gives an empty string even with a length of 3.
    EXPECT_EQ(platform::Base64::encodeLines(nullptr, 3), "");
}
