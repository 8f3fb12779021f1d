/*
 * Sends directory and address book events through a test server to a connected connector and
 * checks what comes out on the client side. One test turns each handler call into a short string
 * in a shared mailbox, so routing, parsed fields and order are compared in one step. The other
 * sends an address book in pages and checks the callback reports, then the stored entries. In
 * both, the callbacks are in place before the first event is sent, and the results are read only
 * after the expected number of reports has arrived.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class DirectoryDelivery : public EventDeliveryTest
{
};

std::string jidOf(int i)
{
    char jid[32];
    std::snprintf(jid, sizeof jid, "u%03d@velk.example", i);
    return jid;
}

// An "ablist" page of size 120 holding the entries first..first + count - 1,
// as ablist-50.xml holds 0..49.
std::string page(int first, int count)
{
    // The size stays 120 whatever the count, because it states the whole book and not this page;
    // index is the position of the page's first entry.
    std::string xml = "<ablist size=\"120\" index=\"" + std::to_string(first) + "\">";
    for (int i = first; i < first + count; ++i) {
        xml += "<abentry jid=\"" + jidOf(i) + "\" presence=\"Available\"><lastName>L" + std::to_string(i) +
               "</lastName></abentry>";
    }
    return xml + "</ablist>";
}

} // namespace

TEST_F(DirectoryDelivery, EachRootReachesItsSlot)
{
    CstaHandlerTable table;
    // The number before the colon tells which slot ran, so an event routed to the wrong slot shows
    // up even when its payload is right.
    table.slot<EventSlot::AbAddUser>() = [&](const AbEntry& entry) { deliveries.put("45:" + entry.jid); };
    table.slot<EventSlot::AbUpdateUser>() = [&](const AbEntry& entry) { deliveries.put("46:" + entry.jid); };
    table.slot<EventSlot::AbDeleteUser>() = [&](const _AbUserDeletedParams& p) { deliveries.put("47:" + p.userId); };
    table.slot<EventSlot::UserProfileUpdated>() = [&](const UserProfileParams& p) {
        deliveries.put("48:" + p.profileId);
    };
    table.slot<EventSlot::LocationChanged>() = [&](const LocationChangedParams& p) {
        deliveries.put("49:" + p.id + "/" + std::to_string(p.type));
    };
    table.slot<EventSlot::ContactList>() = [&](const std::vector<_BuddyRecord>& contacts) {
        // at() throws if fewer than three contacts were parsed, where operator[] would read past
        // the end.
        deliveries.put("63:" + std::to_string(contacts.size()) + "/" + contacts.at(2).jid);
    };
    table.slot<EventSlot::Contact>() = [&](const _BuddyRecord& contact) { deliveries.put("64:" + contact.jid); };
    table.slot<EventSlot::RemoveContact>() = [&](const std::string& jid) { deliveries.put("65:" + jid); };
    table.slot<EventSlot::VelkGroupsListChanged>() = [&](const VelkGroupsListChangedParams& p) {
        deliveries.put("111:" + std::to_string(p.myVelkGroupId) + "/" + std::to_string(p.groups.size()));
    };
    table.slot<EventSlot::VelkCapab>() = [&](const VelkCapabParams& p) {
        deliveries.put(std::string("21:") + (p.sms ? "sms" : "none"));
    };
    connect(table);

    const char* const fixtures[] = {"AbAddUserEvent.xml",
                                    "AbUpdateUserEvent.xml",
                                    "AbDeleteUserEvent.xml",
                                    "UserProfileUpdatedEvent.xml",
                                    "LocationChangedEvent.xml",
                                    "contactList.xml",
                                    "contact.xml",
                                    "removeContact.xml",
                                    "VELKGroupsListChangedEvent.xml",
                                    "velkCapabEvent.xml"};
    // The sending order matters: the expected list below is compared position by position.
    for (const char* fixture : fixtures) {
        const std::string xml = fixtureFile(std::string("events/") + fixture);
        ASSERT_FALSE(xml.empty()) << fixture;
        ASSERT_TRUE(server->sendEvent(xml)) << fixture;
    }
    ASSERT_TRUE(deliveries.waitFor(10));
    EXPECT_EQ(
        deliveries.values(),
        (std::vector<std::string>{"45:jorg.weiss@velk.example", "46:anna.berg@velk.example",
                                  "47:anna.berg@velk.example", "48:p7", "49:loc-42/2", "63:3/gul.ozturk@velk.example",
                                  "64:jorg.weiss@velk.example", "65:ext.user@partner.example", "111:2/3", "21:sms"}));
}

TEST_F(DirectoryDelivery, AddressBookPagesFillTheBookAndReportProgressThenReady)
{
    Mailbox<std::string> reports;
    connect(CstaHandlerTable());
    connector->setAbCallbacks([&] { reports.put("ready"); },
                              [&](int received) { reports.put("progress " + std::to_string(received)); });

    const std::string first = fixtureFile("events/ablist-50.xml");
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(server->sendEvent(first));
    // Entries 50 to 99 follow the first 50, so the report is the running total, "progress 100",
    // and not the page's own count.
    ASSERT_TRUE(server->sendEvent(page(50, 50)));
    // A page that cannot be read reports nothing and adds nothing.
    ASSERT_TRUE(server->sendEvent("<ablist size=\"120\"><abentry jid=\"stray\"/></ablist>"));
    // Entries 100 to 119 complete the 120 announced, which is reported as "ready" in place of
    // "progress 120".
    ASSERT_TRUE(server->sendEvent(page(100, 20)));
    // Four pages are sent but three reports are expected, as the unreadable one stays silent.
    ASSERT_TRUE(reports.waitFor(3));
    // The book is complete once ready has run; stopping joins the dispatch
    // thread before the book is read.
    connector->Stop();
    EXPECT_EQ(reports.values(), (std::vector<std::string>{"progress 50", "progress 100", "ready"}));
    const std::vector<AbEntry>& book = connector->addressBook();
    // Ends the test on a wrong size, so the indexing below stays in range; a stray entry would
    // make it 121.
    ASSERT_EQ(book.size(), 120u);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(book[i].jid, jidOf(i)) << i;
    }
    // First names can come only from the fixture page, since page() writes last names alone.
    EXPECT_EQ(book[0].firstName, "Anna");
    EXPECT_EQ(book[119].lastName, "L119");
}
