/*
 * Checks how LogRecordText gathers streamed pieces into one record of bounded size. Text past the
 * bound is cut where a UTF-8 character begins, and a marker with the number of missing bytes
 * follows. The marker comes on top of the bound, so a cut record is longer than eight bytes here.
 */
#include "Shared/Util/LogRecordText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record of eight bytes at most, so that every kind of character can
// straddle the bound.
TEST(LogRecordText, CutsOnACharacterBoundaryAndCountsWhatItLeftOut)
{
    const struct
    {
        const char* name;
        std::vector<std::string> pieces;
        // The count covers the whole straddling character: "abcde", a four-byte character and "z"
        // make ten bytes, the character would end at byte nine, so five stay and five are cut.
        std::string expected;
    } cases[] = {
        {"fits exactly", {"abcd", "efgh"}, "abcdefgh"},
        {"one byte over", {"abcd", "efgh", "i"}, "abcdefgh\xe2\x80\xa6 [1 bytes cut]"},
        {"two-byte character across the bound", {"abcdefg", "\xc3\xa9"}, "abcdefg\xe2\x80\xa6 [2 bytes cut]"},
        {"three-byte character across the bound", {"abcdef\xe2\x82\xac"}, "abcdef\xe2\x80\xa6 [3 bytes cut]"},
        {"four-byte character across the bound", {"abcde\xf0\x9f\x98\x80", "z"}, "abcde\xe2\x80\xa6 [5 bytes cut]"},
        {"character ending at the bound", {"abcdef\xc3\xa9", "xyz"}, "abcdef\xc3\xa9\xe2\x80\xa6 [3 bytes cut]"},
        {"not UTF-8: the bound itself",
         {std::string(12, '\x80')},
         std::string(8, '\x80') + "\xe2\x80\xa6 [4 bytes cut]"},
        {"pieces far past the bound are counted",
         {"abcdefgh", std::string(1000, 'x'), "", "12"},
         "abcdefgh\xe2\x80\xa6 [1002 bytes cut]"},
    };
    for (const auto& c : cases) {
        LogRecordText text(8);
        for (const std::string& piece : c.pieces)
            text << piece;
        EXPECT_EQ(text.take(), c.expected) << c.name;
        EXPECT_EQ(text.take(), "") << c.name << ": taking empties the record";
    }
}

TEST(LogRecordText, ValuesCountAsTheTextAStreamWrites)
{
    LogRecordText text(8);
    text << "id=" << -1234567 << ' ' << 2.5;
    // The size is that of all the text streamed, 3 + 8 + 1 + 3 bytes, though only eight are kept.
    EXPECT_EQ(text.size(), 15u);
    EXPECT_EQ(text.take(), "id=-1234\xe2\x80\xa6 [7 bytes cut]");
}

TEST(LogRecordText, ASilentCutKeepsOnlyTheBound)
{
    // The last character would end at byte nine, so seven bytes stay, with no marker.
    EXPECT_EQ(LogRecordText::cut("abcdefg\xc3\xa9", 8, LogRecordText::Cut::Silent), "abcdefg");
    EXPECT_EQ(LogRecordText::cut("abcdefgh", 8, LogRecordText::Cut::Silent), "abcdefgh");
}

} // namespace
