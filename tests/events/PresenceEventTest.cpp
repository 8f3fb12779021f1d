/*
 * Parses presence documents with StatusMessageEvent and checks the parameters that come out:
 * sender, own-presence flag, texts and the two bit masks. The tests share one helper that uses a
 * new event per document, so no value carries over from one to the next. The fixture's log capture
 * is in place before a test body runs, which lets the miss lines be counted.
 */
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/StatusMessageEvent.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

namespace {

// Expects parse to succeed even for unreadable or foreign documents; such input shows only in the
// default values of the parameters.
StatusMsgParams parsed(const std::string& xml)
{
    StatusMessageEvent event;
    EXPECT_TRUE(event.parse(xml)) << xml;
    return event.params();
}

class PresenceEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(PresenceEventTest, OwnPresenceFromFixture)
{
    const StatusMsgParams p = parsed(fixtureFile("events/presence.xml"));
    EXPECT_EQ(p.from, "0");
    EXPECT_TRUE(p.own);
    EXPECT_EQ(p.status, "Available");
    EXPECT_EQ(p.agentStatus, "Ready");
    EXPECT_EQ(p.presenceNote, "Im Büro – bis 17 Uhr");
    // Whole words only: the longer words do not also set their prefixes' bits.
    EXPECT_EQ(p.velkStatus, 0x1 | 0x200 | 0x40000);
    EXPECT_EQ(p.clients, 0x4 | 0x10);
}

// The attribute is compared as text and not as a number: "00" and " 0" are not the own presence,
// and neither is a missing attribute.
TEST_F(PresenceEventTest, OnlyExactlyZeroIsTheOwnPresence)
{
    const struct
    {
        const char* attribute;
        bool own;
    } cases[] = {
        {" from=\"0\"", true}, {" from=\"00\"", false}, {" from=\" 0\"", false}, {"", false}, {" from=\"201\"", false}};
    for (const auto& c : cases) {
        const StatusMsgParams p = parsed(std::string("<presence status=\"Busy\"") + c.attribute + "/>");
        EXPECT_EQ(p.own, c.own) << c.attribute;
        EXPECT_EQ(p.status, "Busy");
    }
}

TEST_F(PresenceEventTest, MissingNoteIsLoggedOnceAndPrettyPrintingChangesNothing)
{
    const StatusMsgParams p = parsed("<presence\n  from=\"77\"\n  status=\"Away\">\n</presence>");
    EXPECT_EQ(p.from, "77");
    EXPECT_EQ(p.status, "Away");
    EXPECT_EQ(p.presenceNote, "");
    EXPECT_EQ(p.velkStatus, 0);
    EXPECT_EQ(log.sink().count("Can't find value for node=/presence/presenceNote"), 1u);
    // Absent attributes of a present element log nothing.
    EXPECT_EQ(log.sink().count("Can't find attribute"), 0u);
}

TEST_F(PresenceEventTest, UnreadableOrForeignDocumentsDeliverDefaults)
{
    // The last document has the right element name but a default namespace, and that alone keeps
    // it from being read.
    for (const char* xml : {"", "not xml", "<presence from=\"0\"", "<other from=\"0\" status=\"x\"/>",
                            "<presence xmlns=\"urn:velk\" from=\"0\" status=\"Available\"/>"}) {
        const StatusMsgParams p = parsed(xml);
        EXPECT_EQ(p.from, "") << xml;
        EXPECT_FALSE(p.own);
        EXPECT_EQ(p.status, "");
        EXPECT_EQ(p.clients, 0);
    }
}
