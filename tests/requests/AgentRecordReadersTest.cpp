/*
 * Feeds small XML rows to parseAgentRoleEntry, parseAgentInfoEntry and parseAgentPermission and
 * checks which fields they change. The first two take a set of rows and an index, the third takes
 * one child node and updates the record it points to. Many checks turn on what remains when input
 * is absent, out of range or null: defaults in a returned record, the caller's own values in a
 * record passed in.
 */
#include "protocol/events/AgentRecordReaders.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <gtest/gtest.h>

namespace {

const char* const kRows =
    "<rows>"
    "<row><roleId>a</roleId><roleType>operator</roleType><roleExt>1</roleExt></row>\n"
    "<row>\n  <roleId>b</roleId>\n  <enabled>false</enabled>\n  <mailboxAccess>true</mailboxAccess>"
    "\n  <recordingAccess/>\n  <isSupervisor>true</isSupervisor>\n  <priority>7abc</priority>"
    "\n  <canCall>no</canCall>\n  <canChat>true</canChat>\n  <roleType>unknown</roleType>\n</row>"
    "</rows>";

// The order of the members matters: rows is built from document's context, so document must be
// declared first, and it is then also destroyed last.
struct Rows
{
    Rows()
        : document(kRows)
        , rows("/rows/row", document.context())
    {}
    XmlDocument document;
    XPathObjectHolder rows;
};

TEST(AgentRoleEntryReader, ReadsChildrenAndDefaultsOutOfRange)
{
    Rows r;
    const AgentRoleEntry first = parseAgentRoleEntry(r.rows.get(), 0);
    EXPECT_EQ(first.roleId, "a");
    EXPECT_EQ(first.roleExt, "1");
    EXPECT_EQ(first.roleType, 4);
    const AgentRoleEntry second = parseAgentRoleEntry(r.rows.get(), 1);
    EXPECT_EQ(second.roleId, "b");
    EXPECT_EQ(second.roleType, 0);

    // Two rows make 0 and 1 the valid indexes, so -1 and 2 lie just outside on either side.
    for (int index : {-1, 2, 1000}) {
        const AgentRoleEntry none = parseAgentRoleEntry(r.rows.get(), index);
        EXPECT_EQ(none.roleId, "");
        EXPECT_FALSE(none.loggedOnState);
        EXPECT_EQ(none.roleType, 0);
    }
    EXPECT_EQ(parseAgentRoleEntry(nullptr, 0).roleId, "");
}

TEST(AgentInfoEntryReader, PresentChildrenOverrideDefaults)
{
    Rows r;
    AgentInfoParams info;
    EXPECT_TRUE(parseAgentInfoEntry(r.rows.get(), 1, info));
    EXPECT_EQ(info.roleId, "b");
    // The sparse record below shows that enabled, recordingAccess and canCall start true, so false
    // here proves the child was read.
    EXPECT_FALSE(info.enabled);
    EXPECT_TRUE(info.mailboxAccess);
    EXPECT_FALSE(info.recordingAccess); // present without content
    EXPECT_TRUE(info.isSupervisor);
    EXPECT_EQ(info.priority, 7);
    EXPECT_FALSE(info.canCall);
    EXPECT_TRUE(info.canChat);

    // Absent children keep the defaults.
    AgentInfoParams sparse;
    EXPECT_TRUE(parseAgentInfoEntry(r.rows.get(), 0, sparse));
    EXPECT_EQ(sparse.roleId, "a");
    EXPECT_TRUE(sparse.enabled);
    EXPECT_TRUE(sparse.recordingAccess);
    EXPECT_TRUE(sparse.canCall);
    EXPECT_FALSE(sparse.canChat);

    AgentInfoParams untouched;
    untouched.roleId = "keep";
    // A missing row and a null row set both return true, so the return value can't tell whether
    // anything was read.
    EXPECT_TRUE(parseAgentInfoEntry(r.rows.get(), 5, untouched));
    EXPECT_TRUE(parseAgentInfoEntry(nullptr, 0, untouched));
    EXPECT_EQ(untouched.roleId, "keep");
}

TEST(AgentPermissionReader, OneChildAtATime)
{
    const XmlDocument document("<p><priority>12ab</priority><other>true</other><priority>99999999999</priority></p>");
    XPathObjectHolder children("/p/*", document.context());
    AgentInfoParams record;
    EXPECT_TRUE(parseAgentPermission(children.node(0), &record));
    EXPECT_EQ(record.priority, 12);
    const AgentInfoParams before = record;
    EXPECT_TRUE(parseAgentPermission(children.node(1), &record));
    EXPECT_EQ(record.priority, before.priority);
    EXPECT_EQ(record.canChat, before.canChat);
    EXPECT_TRUE(parseAgentPermission(children.node(2), &record));
    EXPECT_EQ(record.priority, INT32_MAX);
    // Unlike the row readers above, this one reports null with false.
    EXPECT_FALSE(parseAgentPermission(nullptr, &record));
    EXPECT_FALSE(parseAgentPermission(children.node(0), nullptr));
}

} // namespace
