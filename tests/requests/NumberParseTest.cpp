/*
 * Runs tables of texts through the number parsers and compares the results with fixed values. The
 * signed parsers share one prefix rule and differ only out of range, where some clamp to the
 * nearest limit and others give 0. parseStreamUnsigned is checked at 16 and 32 bits: it clamps at
 * the top and gives 0 for negative text. The trace names the text, so a failure points to its row.
 */
#include "protocol/xml/NumberParse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// One text with the result of each parser. For 2147483648 the columns are 2147483647, the number
// itself twice, and 0.
struct NumberCase
{
    const char* text;
    int32_t int32;
    int64_t int64;
    // Parts from int64 only beyond 64 bits: 9223372036854775808 clamps there and gives 0 here.
    int64_t int64OrZero;
    int32_t int32OrZero;
};

// atoi's prefix rules everywhere; the columns differ only out of range.
const NumberCase kCases[] = {
    {"", 0, 0, 0, 0},
    {"abc", 0, 0, 0, 0},
    {"42", 42, 42, 42, 42},
    {"  \t\n42", 42, 42, 42, 42},
    {"+7", 7, 7, 7, 7},
    {"-15", -15, -15, -15, -15},
    {"12abc", 12, 12, 12, 12},
    {"- 5", 0, 0, 0, 0},
    {"007", 7, 7, 7, 7},
    {"2147483647", kMax32, kMax32, kMax32, kMax32},
    {"2147483648", kMax32, 2147483648LL, 2147483648LL, 0},
    {"-2147483648", kMin32, kMin32, kMin32, kMin32},
    {"-2147483649", kMin32, -2147483649LL, -2147483649LL, 0},
    {"4294967295", kMax32, 4294967295LL, 4294967295LL, 0},
    {"4294967296", kMax32, 4294967296LL, 4294967296LL, 0},
    // glibc's atoi would give 1215752191 here: the low 32 bits.
    {"99999999999", kMax32, 99999999999LL, 99999999999LL, 0},
    {"9223372036854775807", kMax32, kMax64, kMax64, 0},
    {"9223372036854775808", kMax32, kMax64, 0, 0},
    {"-9223372036854775808", kMin32, kMin64, kMin64, 0},
    {"-9223372036854775809", kMin32, kMin64, 0, 0},
    {"123456789012345678901234567890", kMax32, kMax64, 0, 0},
    {"-123456789012345678901234567890", kMin32, kMin64, 0, 0},
};

TEST(NumberParse, AtoiPrefixRulesAndSaturation)
{
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(std::string("text=\"") + c.text + "\"");
        // The std::string and the pointer overload must agree.
        EXPECT_EQ(parseIntAtoi(std::string(c.text)), c.int32);
        EXPECT_EQ(parseIntAtoi(c.text), c.int32);
        EXPECT_EQ(parseInt64Atoi(c.text), c.int64);
        EXPECT_EQ(parseInt64OrZero(c.text), c.int64OrZero);
        EXPECT_EQ(parseIntOrZero(c.text), c.int32OrZero);
    }
}

TEST(NumberParse, NullTextReadsAsZero)
{
    // The cast names the pointer overload; building a std::string from null would be undefined.
    EXPECT_EQ(parseIntAtoi(static_cast<const char*>(nullptr)), 0);
}

// The width decides the result: 70000 clamps to 65535 in 16 bits and fits in 32.
struct StreamCase
{
    const char* text;
    uint16_t u16;
    uint32_t u32;
};

// Stream numbers: never the target's old value, never a wrap.
const StreamCase kStreamCases[] = {
    {"", 0, 0},
    {"abc", 0, 0},
    {"7", 7, 7},
    {" \t 42", 42, 42},
    {"+9", 9, 9},
    {"12ab", 12, 12},
    {"+ 5", 0, 0},
    {"+-5", 0, 0},
    {"65535", 65535, 65535},
    // a stream gives 65535 and fails; we saturate at the maximum
    {"70000", 65535, 70000},
    {"4294967296", 65535, 4294967295u},
    {"99999999999999999999999", 65535, 4294967295u},
    // a stream would wrap "-1" to the maximum; negative is below the range: 0
    {"-1", 0, 0},
    {"-0", 0, 0},
};

TEST(NumberParse, StreamUnsignedSaturatesAndReadsEmptyAsZero)
{
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(std::string("text=\"") + c.text + "\"");
        EXPECT_EQ(parseStreamUnsigned<uint16_t>(c.text), c.u16);
        EXPECT_EQ(parseStreamUnsigned<uint32_t>(c.text), c.u32);
    }
}

} // namespace
