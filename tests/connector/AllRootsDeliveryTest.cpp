// Every root element the server can send has its class and reaches its slot:
// a frame of each, from the fixtures, goes through the real connection to a
// recorder on every slot of the table.
#include "ConnectorTestSupport.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Handler
{
    Generic,
    WithName,
    WithoutParams,
    ChatMessage,
    ChatHistory,
    AbList
};

struct Root
{
    const char* name;
    int slot;
    Handler handler;
};

#define QUORVAN_ROOT_ROW(root, Slot, EventClass, handler, boundName) {root, int(EventSlot::Slot), handler},
const Root kRoots[] = {QUORVAN_EVENT_ROOTS(QUORVAN_ROOT_ROW)};
#undef QUORVAN_ROOT_ROW

class AllRootsDelivery : public ConnectorTest
{
protected:
    // A recorder on every slot: it notes the slot's number, or its negative
    // when a pointer slot gets no record.
    CstaHandlerTable recorders()
    {
        CstaHandlerTable table;
#define QUORVAN_RECORD_Ref(Name, P)                                                                                    \
    table.slot<EventSlot::Name>() = [this](const P&) { hits.put(int(EventSlot::Name)); };
#define QUORVAN_RECORD_Ptr(Name, P)                                                                                    \
    table.slot<EventSlot::Name>() = [this](const P* params) {                                                          \
        hits.put(params ? int(EventSlot::Name) : -int(EventSlot::Name));                                               \
    };
#define QUORVAN_RECORD_None(Name, P) table.slot<EventSlot::Name>() = [this] { hits.put(int(EventSlot::Name)); };
#define QUORVAN_RECORD(Name, number, P, passing) QUORVAN_RECORD_##passing(Name, P)
        QUORVAN_EVENT_SLOTS(QUORVAN_RECORD)
#undef QUORVAN_RECORD
#undef QUORVAN_RECORD_None
#undef QUORVAN_RECORD_Ptr
#undef QUORVAN_RECORD_Ref
        return table;
    }

    void TearDown() override
    {
        ConnectorTest::TearDown();
        server.reset();
    }

    std::unique_ptr<FakeServer> server;
    Mailbox<int> hits;
};

} // namespace

TEST_F(AllRootsDelivery, EveryRootReachesItsSlotInArrivalOrder)
{
    FakeServer::Options options;
    options.tls = false;
    server.reset(new FakeServer(options));
    connector.reset(new Connector(server->address(), false, recorders(), false, fastConnectorOptions()));
    // The address book has no slot: its last page says it is complete.
    connector->setAbCallbacks([this] { hits.put(-1000); }, [](int) {});
    ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server->waitForClient());

    std::string frames;
    std::vector<int> expected;
    std::vector<const char*> sent;
    for (const Root& root : kRoots) {
        sent.push_back(root.name);
        const std::string body = fixtureFile(std::string("events/") + root.name + ".xml");
        ASSERT_FALSE(body.empty()) << root.name;
        frames += FakeServer::frameBytes(9999, body);
        expected.push_back(root.handler == AbList ? -1000 : root.slot);
    }
    ASSERT_TRUE(server->sendRaw(frames));
    ASSERT_TRUE(hits.waitFor(expected.size()));
    const std::vector<int> got = hits.values();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i], expected[i]) << sent[i];
    }
    EXPECT_FALSE(log.contains("Can't parse"));
}
