/*
 * Checks how one conf element becomes a ConfRecord: which start values stay when something is
 * absent, and how text turns into numbers, flags and kinds. The helper read runs the whole chain
 * of document, XPath context, XPath result and parseConfRecord, so a test states only XML and
 * expected fields. expectStartValues is the shared picture of an untouched record, and the rows
 * for missing input all compare against it.
 */
#include "protocol/events/ConfRecord.h"
#include "CompactXml.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The XML objects are destroyed on return, so the record has to own its values. The default path
// finds conf at any depth, which lets a sample use any root.
ConfRecord read(const std::string& xml, const std::string& path = "//conf")
{
    XmlDocHolder doc(xml);
    EXPECT_TRUE(doc) << xml;
    XPathContextHolder context(doc);
    XPathObjectHolder result(path, context);
    return parseConfRecord(result.get());
}

// Start values are not all zero or empty: ids are "0", the name is "unknown", wsType is -1 and
// delOnOwnerLeave is true.
void expectStartValues(const ConfRecord& r)
{
    EXPECT_EQ(r.confId, L"0");
    EXPECT_EQ(r.owner, L"0");
    EXPECT_EQ(r.name, L"unknown");
    EXPECT_EQ(r.accessId, L"0");
    EXPECT_EQ(r.imGroupId, L"");
    EXPECT_EQ(r.description, L"");
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.startDate, 0);
    EXPECT_EQ(r.duration, 0);
    EXPECT_FALSE(r.waitForOwner);
    EXPECT_TRUE(r.delOnOwnerLeave);
    EXPECT_EQ(r.ws, 0);
    EXPECT_EQ(r.wsType, -1);
    EXPECT_EQ(r.url, "");
    EXPECT_EQ(r.maxUsers, 0);
    EXPECT_EQ(r.recurType, 0);
}

} // namespace

TEST(ConfRecord, AbsentOrEmptyResultGivesStartValues)
{
    expectStartValues(ConfRecord());
    expectStartValues(parseConfRecord(nullptr));
    expectStartValues(read("<a><b/></a>"));
    // A first node that is no element counts as absent.
    expectStartValues(read("<a><conf x=\"1\"/></a>", "//conf/@x"));
    expectStartValues(read("<a><conf/></a>"));
}

TEST(ConfRecord, ReadsEveryFieldIndentedOrNot)
{
    const std::string pretty = "<conf>\n  <confId>c-9</confId>\n  <!-- note -->\n  <owner>201</owner>\n"
                               "  <name>Wochenrunde 🗓</name>\n  <accessId>7788</accessId>\n"
                               "  <imGroupId>g1</imGroupId>\n  <description>Zoë &amp; co</description>\n"
                               "  <type>Recurring</type>\n  <startDate>1700003600</startDate>\n"
                               "  <duration>3600</duration>\n  <waitForOwner>true</waitForOwner>\n"
                               "  <delOnOwnerLeave>false</delOnOwnerLeave>\n  <ws>VelkMeeting</ws>\n"
                               "  <wsType>Seminar</wsType>\n  <url>https://meet.example/ä</url>\n"
                               "  <maxUsers>25</maxUsers>\n  <recurType>EveryWeek</recurType>\n  text\n</conf>";
    // The comment and the loose text between the elements must be passed over in both forms; only
    // the blanks between tags differ.
    for (const std::string& xml : {pretty, compactXml(pretty)}) {
        const ConfRecord r = read(xml);
        EXPECT_EQ(r.confId, L"c-9");
        EXPECT_EQ(r.owner, L"201");
        EXPECT_EQ(r.name, L"Wochenrunde \U0001F5D3");
        EXPECT_EQ(r.accessId, L"7788");
        EXPECT_EQ(r.imGroupId, L"g1");
        EXPECT_EQ(r.description, L"Zo\u00eb & co");
        EXPECT_EQ(r.type, 1);
        EXPECT_EQ(r.startDate, 1700003600);
        EXPECT_EQ(r.duration, 3600);
        EXPECT_TRUE(r.waitForOwner);
        EXPECT_FALSE(r.delOnOwnerLeave);
        EXPECT_EQ(r.ws, 1);
        EXPECT_EQ(r.wsType, 3);
        EXPECT_EQ(r.url, "https://meet.example/ä"); // stays UTF-8
        EXPECT_EQ(r.maxUsers, 25);
        EXPECT_EQ(r.recurType, 3);
    }
}

TEST(ConfRecord, ConversionEdgeCases)
{
    // A present flag is true only for exactly "true", so "True" turns delOnOwnerLeave off although
    // its start value is on. Kinds are case-sensitive too: "velkmeeting" gives 0 where
    // "VelkMeeting" gives 1.
    ConfRecord r = read("<conf><delOnOwnerLeave>True</delOnOwnerLeave><waitForOwner/><ws>velkmeeting</ws>"
                        "<type></type></conf>");
    EXPECT_FALSE(r.delOnOwnerLeave);
    EXPECT_FALSE(r.waitForOwner);
    EXPECT_EQ(r.ws, 0);
    EXPECT_EQ(r.type, 2); // an empty kind reads as "AddHoc", an absent one stays "Once"

    // Numbers saturate instead of wrapping; a repeated child overwrites.
    r = read("<conf><startDate>1700000000000</startDate><duration>-99999999999</duration><maxUsers>5</maxUsers>"
             "<maxUsers>6x</maxUsers><name>a</name><name>b</name></conf>");
    // 1700000000000 exceeds 2147483647 and is clamped to it. For maxUsers the second element
    // replaces 5, and "6x" is read up to its first non-digit.
    EXPECT_EQ(r.startDate, INT32_MAX);
    EXPECT_EQ(r.duration, INT32_MIN);
    EXPECT_EQ(r.maxUsers, 6);
    EXPECT_EQ(r.name, L"b");

    // Only the first selected node is read.
    r = read("<a><conf><owner>1</owner></conf><conf><owner>2</owner></conf></a>");
    EXPECT_EQ(r.owner, L"1");
}
