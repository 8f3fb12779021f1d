#include "protocol/events/BoundedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

size_t textBytes(const std::string& text)
{
    return text.size();
}

using TextList = BoundedList<std::string>;

// What a list reported through onOverflow.
struct Reports
{
    std::vector<std::string> left;
    auto recorder()
    {
        return [this](const std::string& entry) { left.push_back(entry); };
    }
};

std::vector<std::string> contents(const TextList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

std::string entry(int i, size_t size = 4)
{
    std::string text = "e" + std::to_string(i);
    text.resize(std::max(size, text.size()), '.');
    return text;
}

} // namespace

// A flood of ten times the bound, in entries or in bytes: the list stays
// within both, keeps the first (refusing) or the last (dropping the oldest)
// entries, and reports one entry for the whole flood.
TEST(BoundedListTest, AFloodStaysWithinTheBoundAndIsReportedOnce)
{
    const struct
    {
        const char* name;
        bool dropOldest;
        StoreLimits limits;
        size_t entrySize;
        size_t kept;
    } cases[] = {
        {"refusing, entries", false, {10, 1000}, 4, 10},
        {"refusing, bytes", false, {1000, 100}, 10, 10},
        {"dropping, entries", true, {10, 1000}, 4, 10},
        {"dropping, bytes", true, {1000, 100}, 10, 10},
        // Each one that gives way leaves the list at half: still one flood.
        {"dropping, large entries", true, {1000, 100}, 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextList list(c.limits, &textBytes);
        Reports reports;
        const int flood = 100;
        for (int i = 0; i < flood; ++i) {
            const bool kept = c.dropOldest ? list.pushDroppingOldest(entry(i, c.entrySize), reports.recorder())
                                           : list.pushOrRefuse(entry(i, c.entrySize), reports.recorder());
            EXPECT_EQ(kept, c.dropOldest || i < int(c.kept)) << i;
            EXPECT_LE(list.size(), c.limits.entries);
            EXPECT_LE(list.bytes(), c.limits.bytes);
        }
        ASSERT_EQ(list.size(), c.kept);
        const int firstKept = c.dropOldest ? flood - int(c.kept) : 0;
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i], entry(firstKept + int(i), c.entrySize));
        // The entry left out first: the oldest that gave way, or the first refused.
        EXPECT_EQ(reports.left, std::vector<std::string>{entry(c.dropOldest ? 0 : int(c.kept), c.entrySize)});
        EXPECT_EQ(list.bytes(), c.kept * c.entrySize);
    }
}

// A flood ends when the list is down to half its bound: a list that stays
// full as entries come and go reports nothing more; one that drained reports
// the next flood again.
TEST(BoundedListTest, AFloodEndsOnlyAtHalfTheBound)
{
    TextList list({10, 1000}, &textBytes);
    Reports reports;
    for (int i = 0; i < 11; ++i)
        list.pushOrRefuse(entry(i), reports.recorder());
    ASSERT_EQ(reports.left.size(), 1u);

    // One leaves, one more comes, one more is refused: the same flood.
    list.popFront();
    EXPECT_TRUE(list.pushOrRefuse(entry(20), reports.recorder()));
    EXPECT_FALSE(list.pushOrRefuse(entry(21), reports.recorder()));
    EXPECT_EQ(reports.left.size(), 1u);

    // Down to half: the next refusal is a new flood.
    list.erase(list.begin(), list.begin() + 5);
    ASSERT_EQ(list.size(), 5u);
    for (int i = 30; i < 36; ++i)
        list.pushOrRefuse(entry(i), reports.recorder());
    EXPECT_EQ(reports.left, (std::vector<std::string>{entry(10), entry(35)}));

    list.clear();
    EXPECT_EQ(list.bytes(), 0u);
    for (int i = 40; i < 51; ++i)
        list.pushOrRefuse(entry(i), reports.recorder());
    EXPECT_EQ(reports.left.back(), entry(50));
    EXPECT_EQ(reports.left.size(), 3u);
}

TEST(BoundedListTest, AnEntryLargerThanTheWholeBoundIsRefusedAndNothingGivesWay)
{
    TextList list({10, 100}, &textBytes);
    Reports reports;
    ASSERT_TRUE(list.pushDroppingOldest(entry(1, 60), reports.recorder()));
    EXPECT_FALSE(list.pushDroppingOldest(entry(2, 101), reports.recorder()));
    EXPECT_EQ(contents(list), std::vector<std::string>{entry(1, 60)});
    EXPECT_EQ(reports.left, std::vector<std::string>{entry(2, 101)});

    // One large entry makes many give way, with one report.
    TextList full({10, 100}, &textBytes);
    Reports fullReports;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(full.pushDroppingOldest(entry(i, 10), fullReports.recorder()));
    ASSERT_TRUE(full.pushDroppingOldest(entry(10, 95), fullReports.recorder()));
    EXPECT_EQ(contents(full), std::vector<std::string>{entry(10, 95)});
    EXPECT_EQ(full.bytes(), 95u);
    EXPECT_EQ(fullReports.left, std::vector<std::string>{entry(0, 10)});
}

TEST(BoundedListTest, ReplaceAssignAndEraseKeepTheCount)
{
    TextList list({4, 40}, &textBytes);
    Reports reports;
    list.assign({entry(1, 10), entry(2, 10), entry(3, 10), entry(4, 10), entry(5, 1)}, reports.recorder());
    EXPECT_EQ(contents(list), (std::vector<std::string>{entry(1, 10), entry(2, 10), entry(3, 10), entry(4, 10)}));
    EXPECT_EQ(reports.left, std::vector<std::string>{entry(5, 1)});

    // Smaller: in its place. Larger than the room left: it goes to the back
    // and the oldest give way.
    list.replace(1, entry(20, 5), reports.recorder());
    EXPECT_EQ(contents(list), (std::vector<std::string>{entry(1, 10), entry(20, 5), entry(3, 10), entry(4, 10)}));
    EXPECT_EQ(list.bytes(), 35u);
    list.replace(2, entry(30, 25), reports.recorder());
    EXPECT_EQ(contents(list), (std::vector<std::string>{entry(20, 5), entry(4, 10), entry(30, 25)}));
    EXPECT_EQ(list.bytes(), 40u);

    list.eraseIf([](const std::string& text) { return text.size() == 10; });
    EXPECT_EQ(contents(list), (std::vector<std::string>{entry(20, 5), entry(30, 25)}));
    EXPECT_EQ(list.bytes(), 30u);
    list.erase(size_t{0});
    EXPECT_EQ(list.bytes(), 25u);
}

// Lists that replace one another (a role list sent again with every event)
// are one flood while they stay over half the bound: one report for all of
// them. A list within half the bound ends the flood; the next one over the
// bound is reported again.
TEST(BoundedListTest, ListsReplacingOneAnotherOverTheBoundAreOneFlood)
{
    const auto listOf = [](int count) {
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i)
            values.push_back(entry(i));
        return values;
    };
    const struct
    {
        int assigned;
        size_t kept;
        size_t reports; // in all, so far
    } steps[] = {
        {6, 4, 1}, {6, 4, 1}, {9, 4, 1}, // over the bound, again and again
        {3, 3, 1},                       // below the bound, above its half: the flood goes on
        {6, 4, 1}, {2, 2, 1},            // at half: it ends
        {6, 4, 2}, {0, 0, 2}, {5, 4, 3},
    };
    TextList list({4, 1000}, &textBytes);
    Reports reports;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        list.assign(listOf(steps[i].assigned), reports.recorder());
        EXPECT_EQ(list.size(), steps[i].kept);
        EXPECT_EQ(list.bytes(), steps[i].kept * entry(0).size());
        EXPECT_EQ(reports.left.size(), steps[i].reports);
    }
}
