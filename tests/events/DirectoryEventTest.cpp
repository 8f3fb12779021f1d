/*
 * Checks how address-book pages fill a book and how the directory, contact, location, capability
 * and group events turn XML into records. Address-book tests pass generated or fixture pages to
 * parseAddressBook() with a RecordingBook, then compare its entries and the reports it received. A
 * sink carries its entries and byte count from page to page, and a page's index decides where the
 * book is cut before new entries are appended, so the order of pages matters. Event tests use
 * parsed(), mostly on both the indented and the one-line form of a fixture. Some memory tests
 * measure the heap itself and therefore run a warm-up page first.
 */
#include "CompactXml.h"
#include "HeapInUse.h"
#include "protocol/events/AbUserAddedEvent.h"
#include "protocol/events/AbUserDeletedEvent.h"
#include "protocol/events/AbUserUpdatedEvent.h"
#include "protocol/events/AddressBook.h"
#include "protocol/events/BuddiesEvent.h"
#include "protocol/events/BuddyAddedEvent.h"
#include "protocol/events/BuddyRemovedEvent.h"
#include "protocol/events/LocationChangedEvent.h"
#include "protocol/events/UserProfileUpdatedEvent.h"
#include "protocol/events/VelkCapabEvent.h"
#include "protocol/events/VelkGroupsListChangedEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The Connector's side of an address-book page: the book and the reports.
class RecordingBook final : public AddressBookSink
{
public:
    // The limits go straight to the base class, so a test can reach the bound with far less data
    // than the default BookLimits would need.
    explicit RecordingBook(StoreLimits limits = AddressBookSink::BookLimits)
        : AddressBookSink(limits)
    {}
    // Hands out the vector itself, so the parser changes the same entries the test inspects, and a
    // test can put entries in beforehand.
    std::vector<AbEntry>& addressBook() override { return book; }
    // Both kinds of report go into one list as text, so a single comparison checks their number,
    // their order and the count they carry.
    void fireAbProgress(int received) override { reports.push_back("progress " + std::to_string(received)); }
    void fireAbReady() override { reports.push_back("ready"); }
    // Counted apart from reports, so giving memory back does not disturb the expected list of
    // reports.
    void bookShrunk() override { ++shrunk; }

    std::vector<AbEntry> book;
    std::vector<std::string> reports;
    int shrunk = 0;
};

std::string jidOf(int i)
{
    char jid[32];
    std::snprintf(jid, sizeof jid, "u%03d@velk.example", i);
    return jid;
}

// A page with the given attributes and entries jidOf(0)..jidOf(entries - 1).
std::string page(const std::string& attributes, int entries)
{
    // The attributes must begin with their own space, as they are glued to the tag name. Entries
    // count from jidOf(0) whatever index the attributes give, unlike those of bookPage().
    std::string xml = "<ablist" + attributes + ">\n";
    for (int i = 0; i < entries; ++i) {
        xml += "  <abentry jid=\"" + jidOf(i) + "\"><lastName>L" + std::to_string(i) + "</lastName></abentry>\n";
    }
    return xml + "</ablist>";
}

// Returns params() even when parse() did not give the expected result, so a call with accepted set
// to false can also check that the defaults were kept.
template <typename Event> typename Event::Params parsed(const std::string& xml, bool accepted = true)
{
    Event event;
    EXPECT_EQ(event.parse(xml), accepted) << xml;
    return event.params();
}

// A pretty fixture and the one-line form the server sends.
std::vector<std::string> bothForms(const char* fixture)
{
    const std::string pretty = fixtureFile(std::string("events/") + fixture);
    // Callers loop over the two forms with the same expectations, so a reader that took line
    // breaks or indentation for content would fail on the first one.
    return {pretty, compactXml(pretty)};
}

class DirectoryEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(DirectoryEventTest, AddressBookPageFromFixture)
{
    for (const std::string& xml : bothForms("ablist.xml")) {
        // A new sink for each form keeps its list of reports to the one "ready" of that form.
        RecordingBook sink;
        ASSERT_TRUE(parseAddressBook(sink, xml));
        EXPECT_EQ(sink.reports, std::vector<std::string>{"ready"});
        ASSERT_EQ(sink.book.size(), 3u);

        const AbEntry& anna = sink.book[0];
        EXPECT_EQ(anna.jid, "anna.berg@velk.example");
        EXPECT_EQ(anna.presence, "Available");
        EXPECT_EQ(anna.presenceNote, "Im Büro \U0001F600");
        EXPECT_EQ(anna.agentPresence, "Ready");
        // velkStatus and clients are bit masks that collect several flags: here 0x1 and 0x200 give
        // 0x201, and the clients below give 0x14.
        EXPECT_EQ(anna.velkStatus, 0x1 | 0x200);
        EXPECT_EQ(anna.clients, 0x4 | 0x10);
        EXPECT_EQ(anna.firstName, "Anna \U0001F600");
        EXPECT_EQ(anna.lastName, "Berg");
        EXPECT_EQ(anna.did, "+4930123401");
        // Phone texts are kept as written, spaces included; nothing is normalised.
        EXPECT_EQ(anna.businessPhone, "+49 30 1234 01");
        EXPECT_EQ(anna.cellPhone, "+49 170 5550101");
        EXPECT_EQ(anna.homePhone, "+49 30 9876 01");
        EXPECT_EQ(anna.email, "a.berg@mail.velk.example");
        EXPECT_EQ(anna.exchangeId, "ex-anna");
        EXPECT_EQ(anna.profileId, "p7");
        EXPECT_EQ(anna.image, "https://velk.example/img/anna.png");
        EXPECT_TRUE(anna.isBuddy);
        EXPECT_EQ(anna.homeSystem, 4);

        // Attributes only: every child field stays empty; the comment before
        // it is no entry.
        const AbEntry& desk = sink.book[1];
        EXPECT_EQ(desk.jid, "empfang@velk.example");
        EXPECT_EQ(desk.presence, "Away");
        EXPECT_EQ(desk.clients, 0x2);
        EXPECT_EQ(desk.velkStatus, 0);
        EXPECT_EQ(desk.agentPresence, "");
        EXPECT_EQ(desk.firstName, "");
        EXPECT_EQ(desk.lastName, "");
        EXPECT_FALSE(desk.isBuddy);
        EXPECT_EQ(desk.homeSystem, 0);

        const AbEntry& gul = sink.book[2];
        EXPECT_EQ(gul.firstName, "Gül");
        EXPECT_EQ(gul.lastName, "Öztürk-Weiß"); // a repeated child overwrites
        EXPECT_EQ(gul.velkStatus, 0x400);
        EXPECT_FALSE(gul.isBuddy);     // "TRUE" is not "true"
        EXPECT_EQ(gul.homeSystem, 12); // "12a": the leading digits
        EXPECT_EQ(gul.exchangeId, ""); // an unknown child is skipped
    }
}

TEST_F(DirectoryEventTest, FiftyEntryPageInDocumentOrder)
{
    RecordingBook sink;
    ASSERT_TRUE(parseAddressBook(sink, fixtureFile("events/ablist-50.xml")));
    // A page with size above index + 50 reports progress rather than ready, so this fixture is the
    // first page of a larger book.
    EXPECT_EQ(sink.reports, std::vector<std::string>{"progress 50"});
    ASSERT_EQ(sink.book.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(sink.book[i].jid, jidOf(i));
        // The address is derived from the entry's own jid, so a text that slipped into a
        // neighbouring entry would be noticed.
        EXPECT_EQ(sink.book[i].email, "mail." + jidOf(i));
    }
    EXPECT_EQ(sink.book[49].profileId, "p1");
    EXPECT_EQ(sink.book[49].homeSystem, 2);
}

// Pages append at most 50 entries, at most size - index, and never more than
// are present; the report depends on index + 50 against size only.
TEST_F(DirectoryEventTest, PageSizeIndexAndTheEntriesPresent)
{
    // Two results are checked for each page. With size 120 and index 50, 50 entries are appended
    // and 50 + 50 = 100 is below 120, so the report is "progress 100". With index 100, 120 - 100 =
    // 20 entries are appended and 150 is past 120, so it is "ready". In the last row index
    // saturates at -2147483648; adding 50 gives the reported -2147483598, while size - index
    // exceeds the int32 range and must not wrap.
    const struct
    {
        const char* attributes;
        int present;
        size_t appended;
        const char* report;
    } cases[] = {
        {" size=\"120\" index=\"0\"", 50, 50, "progress 50"},
        {" size=\"120\" index=\"50\"", 50, 50, "progress 100"},
        {" size=\"120\" index=\"100\"", 20, 20, "ready"},
        {" size=\"10\" index=\"0\"", 7, 7, "ready"},          // short page: no invented entries
        {" size=\"120\" index=\"0\"", 60, 50, "progress 50"}, // never above 50
        {" size=\"30\" index=\"0\"", 40, 30, "ready"},        // never above size - index
        {" size=\"10\" index=\"10\"", 3, 0, "ready"},         // index not below size
        {" size=\"5\" index=\"7\"", 3, 0, "ready"},
        {" size=\"-4\" index=\"0\"", 3, 0, "ready"},
        {" size=\"0\" index=\"0\"", 0, 0, "ready"},
        {" size=\"120\" index=\"0\"", 0, 0, "progress 50"}, // no entries at all
        {" size=\"12ab\" index=\" 2\"", 20, 10, "ready"},   // atoi's prefix rules
        {" size=\"x\" index=\"0\"", 3, 0, "ready"},
        // The server's numbers saturate at the int32 bounds, and index + 50
        // and size - index are computed without wrapping.
        {" size=\"99999999999\" index=\"0\"", 3, 3, "progress 50"},
        {" size=\"2147483647\" index=\"2147483647\"", 2, 0, "ready"},
        {" size=\"2147483647\" index=\"2147483600\"", 5, 5, "ready"},
        {" size=\"120\" index=\"-99999999999\"", 3, 3, "progress -2147483598"},
    };
    for (const auto& c : cases) {
        // The book is empty at the start of each case, so a page with index 100 puts its first
        // entry at position 0. Entries that were never received leave no gaps.
        RecordingBook sink;
        EXPECT_TRUE(parseAddressBook(sink, page(c.attributes, c.present))) << c.attributes;
        ASSERT_EQ(sink.book.size(), c.appended) << c.attributes << " with " << c.present;
        for (size_t i = 0; i < sink.book.size(); ++i) {
            EXPECT_EQ(sink.book[i].jid, jidOf(int(i)));
            EXPECT_EQ(sink.book[i].lastName, "L" + std::to_string(i));
        }
        // An accepted page makes exactly one report, even when it appended nothing.
        EXPECT_EQ(sink.reports, std::vector<std::string>{c.report}) << c.attributes << " with " << c.present;
    }
}

TEST_F(DirectoryEventTest, PagesThatReportNothing)
{
    // For all of these parseAddressBook() returns false. XML names are case-sensitive, so "abList"
    // is a different root, and an empty size counts as no size at all.
    const char* const pages[] = {
        "<ablist index=\"0\"><abentry jid=\"a\"/></ablist>", // no size
        "<ablist size=\"10\"><abentry jid=\"a\"/></ablist>", // no index
        "<ablist size=\"\" index=\"0\"><abentry jid=\"a\"/></ablist>",
        "<ablist xmlns=\"urn:x\" size=\"10\" index=\"0\"><abentry jid=\"a\"/></ablist>", // "/ablist" selects nothing
        "<abList size=\"10\" index=\"0\"><abentry jid=\"a\"/></abList>",
        "not xml at all",
        "<ablist size=\"10\" index=\"0\"><abentry jid=\"a\">", // not well-formed
        "",
    };
    for (const char* xml : pages) {
        RecordingBook sink;
        // Several of these pages carry index 0, which in an accepted page would cut the book to
        // nothing. The two entries prove that a page is refused before the book is touched.
        sink.book.resize(2); // what earlier pages appended stays as it is
        EXPECT_FALSE(parseAddressBook(sink, xml)) << xml;
        EXPECT_EQ(sink.book.size(), 2u) << xml;
        EXPECT_TRUE(sink.reports.empty()) << xml;
    }
    // The log is shared by the whole loop, so this asks for at least one such line, not for one
    // per page.
    EXPECT_TRUE(log.sink().contains("Can't find attribute for node=/ablist"));
}

TEST_F(DirectoryEventTest, PagesAccumulate)
{
    // Entries are placed by index alone and not matched by jid. The second page keeps the two
    // entries below its index 2 and appends its own, which repeat jidOf(0) and jidOf(1), so
    // book[2] is jidOf(0) again.
    RecordingBook sink;
    ASSERT_TRUE(parseAddressBook(sink, page(" size=\"4\" index=\"0\"", 2)));
    ASSERT_TRUE(parseAddressBook(sink, page(" size=\"4\" index=\"2\"", 2)));
    ASSERT_EQ(sink.book.size(), 4u);
    EXPECT_EQ(sink.book[2].jid, jidOf(0));
    // Both pages are within one 50-entry page of size: each says ready.
    EXPECT_EQ(sink.reports, (std::vector<std::string>{"ready", "ready"}));
}

// Page index of a book of size entries, with the entries present from
// jidOf(index) on (at most 50, at most to size).
std::string bookPage(int size, int index, const std::string& image = std::string(), int present = 50)
{
    std::string xml = "<ablist size=\"" + std::to_string(size) + "\" index=\"" + std::to_string(index) + "\">";
    // An entry's number is its position in the whole book: size 120 and index 100 give entries 100
    // to 119, twenty in all. An index at or past size gives an empty page.
    for (int i = index; i < std::min(index + present, size); ++i) {
        xml += "<abentry jid=\"" + jidOf(i) + "\">";
        // Without an image text the element is left out altogether instead of being sent empty.
        if (!image.empty())
            xml += "<image>" + image + "</image>";
        xml += "</abentry>";
    }
    return xml + "</ablist>";
}

// A page starts at its index: a book or a page sent again replaces what it
// sent before, never doubles it.
TEST_F(DirectoryEventTest, ABookOrAPageSentAgainReplacesWhatItSentBefore)
{
    // Each page first cuts the book back to its index and then appends. In the third case the book
    // grows to 100 entries, index 0 cuts it to none and refills 50, and the last two pages bring
    // it to 100 and 120. In the fourth, 120 entries are cut to none and the 30 of the smaller book
    // remain.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> pages; // size, index
        size_t entries;
    } cases[] = {
        {"the whole book twice", {{120, 0}, {120, 50}, {120, 100}, {120, 0}, {120, 50}, {120, 100}}, 120},
        {"one page twice", {{120, 0}, {120, 50}, {120, 50}, {120, 100}}, 120},
        {"started again half-way", {{120, 0}, {120, 50}, {120, 0}, {120, 50}, {120, 100}}, 120},
        {"a smaller book after a larger", {{120, 0}, {120, 50}, {120, 100}, {30, 0}}, 30},
        {"a last page sent again", {{120, 0}, {120, 50}, {120, 100}, {120, 100}}, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBook sink;
        for (const auto& page : c.pages)
            ASSERT_TRUE(parseAddressBook(sink, bookPage(page.first, page.second)));
        ASSERT_EQ(sink.book.size(), c.entries);
        // Position and jid must agree throughout, since the right number of entries could still
        // hide one doubled and another lost.
        for (size_t i = 0; i < sink.book.size(); ++i)
            ASSERT_EQ(sink.book[i].jid, jidOf(int(i))) << i;
    }
    EXPECT_FALSE(log.sink().contains("Address book full"));
}

// A server that sends pages without end, ten times the entries (or bytes)
// the book holds: it stops at its bound with one line, every page still
// reports, and the next book is read as usual. The book's own limits are
// far larger; these show the same at a tenth of the cost.
TEST_F(DirectoryEventTest, AFloodOfPagesStopsAtTheBookBoundWithOneLine)
{
    // This is 16384 bytes, so in the second case the images make up nearly all the memory.
    const std::string image(16u << 10, 'i');
    // Each case runs into one limit and stays far from the other. The first offers 200 * 50 =
    // 10000 entries to a book of 1000. The second offers 80 * 8 = 640 entries with 16 KiB images,
    // 10 MiB in all, to a book of 1 MiB.
    const struct
    {
        const char* name;
        StoreLimits limits;
        std::string image;
        int present;
        int pages;
        size_t kept; // 0: as many as the bytes allow
    } cases[] = {
        {"entries", {1000, 64u << 20}, "", 50, 200, 1000},
        {"bytes", {100000, 1u << 20}, image, 8, 80, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last check of a case counts the message without its numbers, so a line left from the
        // case before would spoil it.
        log.sink().clear();
        RecordingBook sink(c.limits);
        // With a size this large no page reaches the end of the book, so all of them report
        // progress and none reports ready.
        const int size = 1000000000;
        // The index moves on by 50 even when a page holds just 8 entries or the book is already
        // full. It is then past the end of the book, so nothing is cut.
        for (int page = 0; page < c.pages; ++page)
            ASSERT_TRUE(parseAddressBook(sink, bookPage(size, page * 50, c.image, c.present)));
        const size_t bytes = addressBookBytes(sink.book);
        // The bound keeps a running total while addressBookBytes() counts the entries afresh. If
        // the two drifted apart, the limit would act too early or too late.
        EXPECT_EQ(sink.addressBookBound().bytes(), bytes);
        EXPECT_LE(bytes, c.limits.bytes);
        if (c.kept > 0) {
            EXPECT_EQ(sink.book.size(), c.kept);
        } else {
            // Not room for one more entry: its texts and its record.
            EXPECT_GT(bytes + image.size() + 64 + sizeof(AbEntry) + 64, c.limits.bytes);
            // At most 1048576 / 16384 = 64 images fit in the limit, well below the 640 / 5 = 128
            // allowed here.
            EXPECT_LT(sink.book.size(), size_t(c.pages * c.present) / 5);
        }
        EXPECT_EQ(sink.reports.size(), size_t(c.pages));
        // The number comes from the page's index and not from the entries kept: the first case
        // ends with "progress 10000" though the book holds 1000.
        EXPECT_EQ(sink.reports.back(), "progress " + std::to_string(c.pages * 50));
        // The text stops before the index value, so the count finds the line wherever the book
        // became full, and a second line for a later page would be counted too.
        EXPECT_EQ(log.sink().count("Address book full (" + std::to_string(c.limits.entries) + " entries, " +
                                   std::to_string(c.limits.bytes) + " bytes): its entries from index="),
                  1u);

        // The next book replaces the full one.
        sink.reports.clear();
        // Index 0 cuts the full book to nothing, which frees its share of the bound, so all three
        // entries fit again.
        ASSERT_TRUE(parseAddressBook(sink, bookPage(3, 0)));
        ASSERT_EQ(sink.book.size(), 3u);
        EXPECT_EQ(sink.book[2].jid, jidOf(2));
        EXPECT_EQ(sink.reports, std::vector<std::string>{"ready"});
        // Still one: neither emptying the full book nor reading the new one logs another line.
        EXPECT_EQ(log.sink().count("Address book full"), 1u);
    }
}

// A page of a book of size entries from index on, each entry with the texts
// a real directory gives it (several of them longer than a string keeps in
// place), or with its id only.
std::string fullPage(int size, int index, bool texts)
{
    std::string xml = "<ablist size=\"" + std::to_string(size) + "\" index=\"" + std::to_string(index) + "\">";
    for (int i = index; i < std::min(index + 50, size); ++i) {
        // Starting from 100000 keeps the number at six digits for all entries used here, so their
        // texts have equal lengths and each entry costs about the same memory.
        const std::string n = std::to_string(100000 + i);
        // The start tag is left open, because the branch with texts adds two attributes before
        // closing it and the other branch ends the element at once.
        xml += "<abentry jid=\"user" + n + "@velk.example\"";
        if (texts) {
            xml += " presence=\"Available\" presenceNote=\"In the office until five, then mobile\">";
            xml += "<firstName>Firstname" + n + "</firstName><lastName>Lastname-" + n + "-Longer</lastName>";
            xml += "<businessPhone>+49 30 12" + n + "</businessPhone><cellPhone>+49 170 9" + n + "</cellPhone>";
            xml += "<email>firstname.lastname" + n + "@velk.example</email><did>30" + n + "</did>";
            xml += "<profileId>profile-" + n + "-standard</profileId></abentry>";
        } else {
            xml += "/>";
        }
    }
    return xml + "</ablist>";
}

// What the book counts is what the heap really gives it: each entry's texts
// as blocks, and the book's room for records, spare room included. So a
// full book stays within its bound in real memory too.
TEST_F(DirectoryEventTest, AFullBookHoldsNoMoreHeapThanItsBound)
{
    // The byte limit is the one that has to stop the book. Four MiB over 100000 entries is about
    // 41 bytes each, less than even a bare entry's record takes.
    const StoreLimits limits{100000, 4u << 20};
    for (bool texts : {true, false}) {
        SCOPED_TRACE(texts ? "entries with texts" : "bare entries");
        {
            // The parser's own first allocations stay; they are not the book's.
            RecordingBook warmUp(limits);
            ASSERT_TRUE(parseAddressBook(warmUp, fullPage(100000, 0, texts)));
        }
        log.sink().clear();
        // Read after the warm-up book is gone and before the sink exists, so the later difference
        // is what this book and its sink added.
        const size_t before = heapInUse();
        RecordingBook sink(limits);
        // The loop goes on while each page was taken whole. After two pages the book holds 100
        // entries and the next index is 100; once a page is cut short the two differ and the loop
        // ends, at which point the book has refused at least one entry.
        for (int index = 0; index < 100000 && sink.book.size() == size_t(index); index += 50)
            ASSERT_TRUE(parseAddressBook(sink, fullPage(100000, index, texts)));
        // Measured before anything else is computed, while the book still holds all it was given.
        const size_t real = heapInUse() - before;
        const size_t counted = addressBookBytes(sink.book);
        ASSERT_TRUE(log.sink().contains("Address book full")) << sink.book.size() << " entries";
        EXPECT_EQ(sink.addressBookBound().bytes(), counted);
        // The extra 64 KiB leaves room for heap use that is not the book's, such as the sink's
        // list of reports.
        EXPECT_LE(real, limits.bytes + 64 * 1024) << "counted " << counted << ", " << sink.book.size() << " entries";
        // The count need not be exact, but it has to stay between three quarters and one and a
        // half times the real use. Counting too little would let the book outgrow its bound;
        // counting too much would turn entries away while there is still room.
        EXPECT_GT(counted, real * 3 / 4) << "real " << real;
        EXPECT_LT(counted, real * 3 / 2) << "real " << real;
    }
}

// A book sent again from its start, or from a page well inside it, gives
// back what it cut: its texts and its room. Sent again whole, it ends with
// the memory of one book, not of two.
TEST_F(DirectoryEventTest, ABookSentAgainEndsWithTheMemoryOfOneBook)
{
    constexpr int Size = 2000;
    {
        // One page of 50 entries is enough here, as it just has to trigger the parser's first
        // allocations. The block ends the warm-up book before the heap is measured.
        RecordingBook warmUp;
        ASSERT_TRUE(parseAddressBook(warmUp, fullPage(Size, 0, true)));
    }
    // Starting again from 0 throws the whole book away; starting from 100 keeps the first two
    // pages and cuts the rest.
    for (int again : {0, 100}) {
        SCOPED_TRACE("sent again from " + std::to_string(again));
        const size_t before = heapInUse();
        RecordingBook sink;
        for (int index = 0; index < Size; index += 50)
            ASSERT_TRUE(parseAddressBook(sink, fullPage(Size, index, true)));
        ASSERT_EQ(sink.book.size(), size_t(Size));
        // The baseline for the two later measurements: the heap used by one complete book of 2000
        // entries, read in 40 pages.
        const size_t oneBook = heapInUse() - before;

        ASSERT_TRUE(parseAddressBook(sink, fullPage(Size, again, true)));
        // The page cuts to its index and appends 50, leaving 50 or 150 entries.
        ASSERT_EQ(sink.book.size(), size_t(again + 50));
        const size_t cut = heapInUse() - before;
        // Allows the share of the entries left plus 100 more: 150 / 2000 of one book for index 0,
        // and 250 / 2000 for index 100. Removing entries from a vector does not by itself release
        // its capacity, so this fails if the room for 2000 records is kept.
        EXPECT_LT(cut, oneBook * (again + 50 + 100) / Size) << "of one book's " << oneBook;
        EXPECT_EQ(sink.shrunk, 1) << "it gives the heap back";

        // Each of these pages starts exactly where the book ends, so nothing is cut and
        // bookShrunk() is not called again.
        for (int index = again + 50; index < Size; index += 50)
            ASSERT_TRUE(parseAddressBook(sink, fullPage(Size, index, true)));
        ASSERT_EQ(sink.book.size(), size_t(Size));
        const size_t twice = heapInUse() - before;
        // Refilling may leave slightly different spare room in the vector, hence the allowance of
        // a tenth.
        EXPECT_LT(twice, oneBook * 11 / 10) << "of one book's " << oneBook;
        // The running count must have gone down with the cut and up with the refill; otherwise a
        // book sent again and again would seem to fill up.
        EXPECT_EQ(addressBookBytes(sink.book), sink.addressBookBound().bytes());
        EXPECT_EQ(sink.shrunk, 1);
    }
    EXPECT_FALSE(log.sink().contains("Address book full"));
}

TEST_F(DirectoryEventTest, EntryAddedAndUpdatedFromFixtures)
{
    for (const std::string& xml : bothForms("AbAddUserEvent.xml")) {
        const AbEntry added = parsed<AbUserAddedEvent>(xml);
        EXPECT_EQ(added.jid, "jorg.weiss@velk.example");
        EXPECT_EQ(added.presence, "Available");
        EXPECT_EQ(added.presenceNote, "Zurück um 14 Uhr \U0001F600");
        EXPECT_EQ(added.agentPresence, ""); // present in the XML, not read here
        // Flags combine as in the address book: 0x1 and 0x40000 give 0x40001, and the clients
        // below give 0xC.
        EXPECT_EQ(added.velkStatus, 0x1 | 0x40000);
        EXPECT_EQ(added.clients, 0x4 | 0x8);
        EXPECT_EQ(added.firstName, "Jörg \U0001F600");
        EXPECT_EQ(added.lastName, "Weiß");
        EXPECT_EQ(added.did, "+4930123477");
        EXPECT_EQ(added.businessPhone, "+49 30 1234 77");
        EXPECT_EQ(added.cellPhone, "+49 170 5550177");
        EXPECT_EQ(added.homePhone, "+49 30 9876 77");
        EXPECT_EQ(added.email, "j.weiss@mail.velk.example");
        EXPECT_EQ(added.exchangeId, "ex-jorg");
        EXPECT_EQ(added.profileId, "p2");
        EXPECT_EQ(added.image, "https://velk.example/img/jorg.png");
        EXPECT_TRUE(added.isBuddy);
        EXPECT_EQ(added.homeSystem, 12); // "12a"
    }
    for (const std::string& xml : bothForms("AbUpdateUserEvent.xml")) {
        const AbEntry updated = parsed<AbUserUpdatedEvent>(xml);
        EXPECT_EQ(updated.jid, "anna.berg@velk.example");
        EXPECT_EQ(updated.presence, "Busy");
        EXPECT_EQ(updated.presenceNote, "Bis 16 Uhr im Termin");
        EXPECT_EQ(updated.velkStatus, 0x10);
        EXPECT_EQ(updated.clients, 0x10);
        EXPECT_EQ(updated.firstName, "Anna");
        EXPECT_EQ(updated.lastName, "Berg-Łukasz");
        EXPECT_EQ(updated.did, "+4930123401");
        EXPECT_EQ(updated.email, "a.berg@mail.velk.example");
        EXPECT_EQ(updated.profileId, "p7");
        EXPECT_FALSE(updated.isBuddy); // "TRUE"
        EXPECT_EQ(updated.homeSystem, 2);
        // The record comes from a newly built event, so an absent value is an empty string and
        // nothing is merged in from an earlier entry.
        EXPECT_EQ(updated.image, "");
    }
    // The event name is the root element's name without its "Event" ending.
    EXPECT_EQ(AbUserAddedEvent().name(), "AbAddUser");
    EXPECT_EQ(AbUserUpdatedEvent().name(), "AbUpdateUser");
}

TEST_F(DirectoryEventTest, EntryWithMissingPartsLogsEachMissAndKeepsDefaults)
{
    for (const std::string& xml : bothForms("AbAddUserEvent-minimal.xml")) {
        // The misses are counted for each form separately, so the lines of the form before have to
        // go.
        log.sink().clear();
        const AbEntry added = parsed<AbUserAddedEvent>(xml);
        EXPECT_EQ(added.jid, "neu@velk.example");
        EXPECT_EQ(added.firstName, "Neu");
        EXPECT_EQ(added.presence, "");
        EXPECT_FALSE(added.isBuddy);
        EXPECT_EQ(added.homeSystem, 0);
        // The eleven children that are missing, one line each.
        EXPECT_EQ(log.sink().count("Can't find value for node=/AbAddUserEvent/abentry/"), 11u);
        EXPECT_EQ(log.sink().count("Can't find value for node=/AbAddUserEvent/abentry/homeSystem"), 1u);
        EXPECT_FALSE(log.sink().contains("abentry/firstName"));
    }
    // Not XML, another root, a namespace on the root: true, every default.
    for (const char* xml : {"not xml",
                            "<AbUpdateUserEvent><abentry jid=\"x\"><firstName>A</firstName></abentry>"
                            "</AbUpdateUserEvent>",
                            "<AbAddUserEvent xmlns=\"urn:x\"><abentry jid=\"x\"><firstName>A</firstName></abentry>"
                            "</AbAddUserEvent>"}) {
        // These texts are accepted, so a caller cannot tell them from a real event by parse()
        // alone; the empty jid is what shows that nothing was read.
        const AbEntry added = parsed<AbUserAddedEvent>(xml);
        EXPECT_EQ(added.jid, "") << xml;
        EXPECT_EQ(added.firstName, "") << xml;
        EXPECT_EQ(added.velkStatus, 0) << xml;
    }
    EXPECT_TRUE(log.sink().contains("Can't find attribute for node=/AbAddUserEvent/abentry"));
}

TEST_F(DirectoryEventTest, SmallRecords)
{
    for (const std::string& xml : bothForms("AbDeleteUserEvent.xml")) {
        EXPECT_EQ(parsed<AbUserDeletedEvent>(xml).userId, "anna.berg@velk.example");
    }
    for (const std::string& xml : bothForms("UserProfileUpdatedEvent.xml")) {
        EXPECT_EQ(parsed<UserProfileUpdatedEvent>(xml).profileId, "p7");
    }
    for (const std::string& xml : bothForms("LocationChangedEvent.xml")) {
        const LocationChangedParams location = parsed<LocationChangedEvent>(xml);
        EXPECT_EQ(location.id, "loc-42");
        // This is the number that stands for "delete".
        EXPECT_EQ(location.type, 2);
    }
    for (const std::string& xml : bothForms("velkCapabEvent.xml")) {
        EXPECT_TRUE(parsed<VelkCapabEvent>(xml).sms);
    }
    // Every one of them delivers its defaults for what it cannot read.
    for (const char* xml : {"not xml", "<Other/>",
                            "<AbDeleteUserEvent xmlns=\"urn:x\"><userId>u</userId>"
                            "</AbDeleteUserEvent>"}) {
        // All four events get the same texts. The third has this event's own root name but in a
        // namespace, so it is not found; for the other events it is simply a foreign root.
        EXPECT_EQ(parsed<AbUserDeletedEvent>(xml).userId, "") << xml;
        EXPECT_EQ(parsed<UserProfileUpdatedEvent>(xml).profileId, "") << xml;
        EXPECT_EQ(parsed<LocationChangedEvent>(xml).type, 0) << xml;
        EXPECT_FALSE(parsed<VelkCapabEvent>(xml).sms) << xml;
    }
}

TEST_F(DirectoryEventTest, LocationKindsAndSmsAreExactWords)
{
    // The word is compared as it stands, without trimming or folding case, so " user" and "DELETE"
    // both end as 0, the value for an unknown or missing kind. The id is read regardless.
    const struct
    {
        const char* type;
        int expected;
    } kinds[] = {{"<type>user</type>", 1},
                 {"<type>delete</type>", 2},
                 {"<type>User</type>", 0},
                 {"<type>DELETE</type>", 0},
                 {"<type> user</type>", 0},
                 {"<type/>", 0},
                 {"", 0}};
    for (const auto& c : kinds) {
        const LocationChangedParams location = parsed<LocationChangedEvent>(
            std::string("<LocationChangedEvent><id>7</id>") + c.type + "</LocationChangedEvent>");
        EXPECT_EQ(location.type, c.expected) << c.type;
        EXPECT_EQ(location.id, "7");
    }
    // Just the exact word "true" sets the flag; "1", though a common spelling of a true value,
    // leaves it false.
    const struct
    {
        const char* sms;
        bool expected;
    } flags[] = {{"<sms>true</sms>", true}, {"<sms>True</sms>", false}, {"<sms>1</sms>", false}, {"", false}};
    for (const auto& c : flags) {
        EXPECT_EQ(parsed<VelkCapabEvent>(std::string("<velkCapabEvent>") + c.sms + "</velkCapabEvent>").sms, c.expected)
            << c.sms;
    }
}

TEST_F(DirectoryEventTest, ContactListHasOneRecordPerContactElement)
{
    for (const std::string& xml : bothForms("contactList.xml")) {
        const std::vector<_BuddyRecord> contacts = parsed<BuddiesEvent>(xml);
        // No empty records for the line breaks or the comment.
        ASSERT_EQ(contacts.size(), 3u);
        EXPECT_EQ(contacts[0].jid, "anna.berg@velk.example");
        EXPECT_EQ(contacts[0].name, "Anna Berg");
        EXPECT_EQ(contacts[0].phone, "201");
        EXPECT_EQ(contacts[0].presence, "Available");
        // The note is a wide string in a contact record, whereas AbEntry keeps its note as a
        // narrow one.
        EXPECT_EQ(contacts[0].presenceNote, L"Im Büro \U0001F600");
        EXPECT_EQ(contacts[1].jid, "ext.user@partner.example");
        EXPECT_EQ(contacts[1].phone, "");
        EXPECT_EQ(contacts[1].presenceNote, L"");
        EXPECT_EQ(contacts[2].name, "Gül Öztürk");
        EXPECT_EQ(contacts[2].presenceNote, L"zweite Notiz"); // the last note wins
    }
    // Any element name is a contact; character data is none.
    const std::vector<_BuddyRecord> mixed =
        parsed<BuddiesEvent>("<contactList>text<item jid=\"a\"/> <contact jid=\"b\"/><!-- c --></contactList>");
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].jid, "a");
    EXPECT_EQ(mixed[1].jid, "b");

    // An empty list, a root in a namespace and a lone contact are accepted and give no records;
    // text that is no XML is refused.
    EXPECT_TRUE(parsed<BuddiesEvent>("<contactList/>").empty());
    EXPECT_TRUE(parsed<BuddiesEvent>("<contactList xmlns=\"urn:x\"><contact jid=\"a\"/></contactList>").empty());
    EXPECT_TRUE(parsed<BuddiesEvent>("<contact jid=\"a\"/>").empty());
    EXPECT_TRUE(parsed<BuddiesEvent>("not xml", false).empty());
}

TEST_F(DirectoryEventTest, ContactAddedAndRemoved)
{
    for (const std::string& xml : bothForms("contact.xml")) {
        // Here the contact is the root element itself, not the child of a list.
        const _BuddyRecord contact = parsed<BuddyAddedEvent>(xml);
        EXPECT_EQ(contact.jid, "jorg.weiss@velk.example");
        EXPECT_EQ(contact.name, "Jörg Weiß");
        EXPECT_EQ(contact.phone, "277");
        EXPECT_EQ(contact.presence, "Away");
        EXPECT_EQ(contact.presenceNote, L"Mittagspause \U0001F600");
    }
    // A contact inside a list is not searched for, so this is accepted with an empty record, as is
    // the root in a namespace. The text that is no XML is refused.
    EXPECT_EQ(parsed<BuddyAddedEvent>("<contactList><contact jid=\"a\"/></contactList>").jid, "");
    EXPECT_EQ(parsed<BuddyAddedEvent>("<contact xmlns=\"urn:x\" jid=\"a\"/>").jid, "");
    EXPECT_EQ(parsed<BuddyAddedEvent>("not xml", false).jid, "");

    for (const std::string& xml : bothForms("removeContact.xml")) {
        // The params of this event are the jid itself rather than a record, so they are compared
        // directly.
        EXPECT_EQ(parsed<BuddyRemovedEvent>(xml), "ext.user@partner.example");
    }
    // A missing jid does not make the parse fail; it gives an empty string and leaves the log line
    // checked at the end.
    EXPECT_EQ(parsed<BuddyRemovedEvent>("<removeContact/>"), "");
    EXPECT_EQ(parsed<BuddyRemovedEvent>("<contact jid=\"a\"/>"), "");
    EXPECT_EQ(parsed<BuddyRemovedEvent>("not xml", false), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute for node=/removeContact"));
}

TEST_F(DirectoryEventTest, GroupListFromFixture)
{
    for (const std::string& xml : bothForms("VELKGroupsListChangedEvent.xml")) {
        const VelkGroupsListChangedParams p = parsed<VelkGroupsListChangedEvent>(xml);
        EXPECT_EQ(p.myVelkGroupId, 2);
        ASSERT_EQ(p.groups.size(), 3u);
        EXPECT_EQ(p.groups[0].id, 1);
        EXPECT_EQ(p.groups[0].name, "Zentrale Berlin");
        EXPECT_EQ(p.groups[0].address, "berlin.velk.example");
        EXPECT_EQ(p.groups[1].name, "Niederlassung Köln \U0001F600");
        EXPECT_EQ(p.groups[1].address, "koeln.velk.example");
        // A group with id 0 and an empty address still counts as a row; neither value is needed
        // for a record.
        EXPECT_EQ(p.groups[2].id, 0);
        EXPECT_EQ(p.groups[2].name, "ohne Nummer");
        EXPECT_EQ(p.groups[2].address, "");
    }
}

TEST_F(DirectoryEventTest, GroupRowCountBoundsTheGroupsPresent)
{
    // The number of groups is the smaller of rowCount and the rows present: "1" with three rows
    // gives one, "2" with one row gives one. Negative numbers and text without digits count as 0,
    // and a number too large for an int acts as a very high bound. It must not be used to create
    // rows in advance.
    const struct
    {
        const char* rowCount;
        int present;
        size_t expected;
    } cases[] = {
        {" rowCount=\"2\"", 1, 1}, // no group invented for the missing row
        {" rowCount=\"2147483647\"", 2, 2},
        {" rowCount=\"99999999999\"", 2, 2},
        {" rowCount=\"1\"", 3, 1},
        {" rowCount=\"0\"", 2, 0},
        {" rowCount=\"-4\"", 2, 0},
        {" rowCount=\"x\"", 2, 0},
        {"", 2, 0}, // without rowCount the rows are not read
    };
    for (const auto& c : cases) {
        std::string xml = std::string("<VELKGroupsListChangedEvent>\n  <myVELKGroupId>5</myVELKGroupId>\n"
                                      "  <VELKGroups") +
                          c.rowCount + ">\n";
        for (int i = 0; i < c.present; ++i) {
            // Ids start at 10, so a row that was read cannot be mistaken for a default id of 0.
            xml += "    <VELKGroup>\n      <id>" + std::to_string(i + 10) + "</id>\n    </VELKGroup>\n";
        }
        xml += "  </VELKGroups>\n</VELKGroupsListChangedEvent>";
        const VelkGroupsListChangedParams p = parsed<VelkGroupsListChangedEvent>(xml);
        // The own group id does not depend on the rows and is read even when rowCount is missing
        // or unusable.
        EXPECT_EQ(p.myVelkGroupId, 5);
        ASSERT_EQ(p.groups.size(), c.expected) << c.rowCount;
        for (size_t i = 0; i < p.groups.size(); ++i) {
            // When rowCount cuts the list, the first rows in document order are the ones kept.
            EXPECT_EQ(p.groups[i].id, int(i) + 10);
        }
    }
    for (const char* xml :
         {"not xml", "<VELKGroupsListChangedEvent/>",
          "<VELKGroupsListChangedEvent xmlns=\"urn:x\"><myVELKGroupId>5</myVELKGroupId><VELKGroups rowCount=\"1\">"
          "<VELKGroup><id>1</id></VELKGroup></VELKGroups></VELKGroupsListChangedEvent>",
          "<VELKGroupsListChangedEvent><myVELKGroupId>12a</myVELKGroupId><VELKGroups rowCount=\"1\"/>"
          "</VELKGroupsListChangedEvent>"}) {
        // The last text announces one row and has none, which must not produce an empty group.
        const VelkGroupsListChangedParams p = parsed<VelkGroupsListChangedEvent>(xml);
        EXPECT_TRUE(p.groups.empty()) << xml;
    }
    // The number is taken from the leading digits, so "12a" gives 12, and the id is read although
    // there is no group list at all.
    EXPECT_EQ(parsed<VelkGroupsListChangedEvent>("<VELKGroupsListChangedEvent><myVELKGroupId>12a</myVELKGroupId>"
                                                 "</VELKGroupsListChangedEvent>")
                  .myVelkGroupId,
              12);
}
