/*
 * Compares base64Encode and sha1Base64 with literal texts in which the closing line feed is part
 * of the value.
 */
#include "protocol/connector/PasswordEncoding.h"

#include <gtest/gtest.h>

namespace {

std::string encode(const std::string& bytes)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A line feed after every 64 characters and at the end, never doubled.
TEST(Base64Encode, LineFeedsAsTheServerExpects)
{
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(base64Encode(nullptr, 3), "");
    EXPECT_EQ(encode("a"), "YQ==\n");
    EXPECT_EQ(encode("abc"), "YWJj\n");
    std::string line;
    for (int i = 0; i < 16; ++i)
        line += "YWFh";
    EXPECT_EQ(encode(std::string(48, 'a')), line + "\n");
    // 48 bytes fill one line of 64 characters, so the 49th byte starts a line of its own.
    EXPECT_EQ(encode(std::string(49, 'a')), line + "\nYQ==\n");
    EXPECT_EQ(encode(std::string(96, 'a')), line + "\n" + line + "\n");
    // The length is explicit because the text starts with a NUL. The bytes 00 ff 10 split into the
    // six-bit values 0, 15, 60 and 16.
    EXPECT_EQ(encode(std::string("\x00\xff\x10", 3)), "AP8Q\n");
}

TEST(Sha1Base64, DigestOfUtf8Text)
{
    EXPECT_EQ(sha1Base64(L""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=\n");
    EXPECT_EQ(sha1Base64(L"secret"), "5ee5B1HluIufM5RQsiaJInF/CgC=\n");
    EXPECT_EQ(sha1Base64(L"p\u00e4ss"), "ta81cOE4wM/twp7YSmra6UHf0uo=\n");
}

} // namespace
