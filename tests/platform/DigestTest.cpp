/*
 * Hashes short byte strings and compares each digest, turned into lowercase hex, with its known
 * value.
 */
#include "platform/Digest.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string hex(const std::string& bytes)
{
    std::string text;
    // The bytes must be unsigned: 0x80 as a negative char would widen to ffffff80, and the buffer
    // would cut that to "ff".
    for (unsigned char byte : bytes) {
        // Two hex digits and the closing NUL.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

} // namespace

// Published SHA-1 values; the bytes are taken as they are, NULs and high bytes included.
TEST(DigestTest, Sha1GivesTheTwentyRawBytesOfTheDigest)
{
    const struct
    {
        // A std::string built with an explicit length keeps a leading NUL byte, which a plain C
        // string would end at.
        std::string input;
        const char* expected;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {std::string("\x00\xff\x80", 3), "e4bc8a01806054986edd720593bc12f760eca5b9"},
    };
    for (const auto& c : cases) {
        const std::string digest = platform::Digest::sha1(c.input);
        EXPECT_EQ(digest.size(), 20u);
        EXPECT_EQ(hex(digest), c.expected) << hex(c.input);
    }
}
