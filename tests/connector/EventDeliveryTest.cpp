/*
 * Runs a connector against a fake server in the same process and checks what comes out of the
 * event path: frames sent by the server are parsed, matched by root name to a slot of the handler
 * table, and the slot's callback runs. Callbacks put short strings into the shared deliveries
 * mailbox, while the log sink shows what was refused or dropped. Each delivery test fills its
 * table before connect(), sends its frames, waits for the expected count of deliveries and only
 * then compares. The last test needs no server and drives a Connector's address book callbacks
 * directly.
 */
#include "ConnectorTestSupport.h"
#include "support/EntityExpansion.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"
#include "support/MarkupVolume.h"

#include <stdexcept>

namespace {

// Gives these tests a suite name of their own; server, connector, deliveries, log and connect()
// come from the base fixture.
class EventDelivery : public EventDeliveryTest
{
};

} // namespace

TEST_F(EventDelivery, EventsReachTheirSlotsInArrivalOrder)
{
    // The prefixes tell the slots apart in the one mailbox, so a frame routed to the wrong slot
    // shows up as a wrong string.
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) { deliveries.put("0:" + call.callID); };
    table.slot<EventSlot::ConnectionCleared>() = [&](const ClearedParams&) { deliveries.put("1"); };
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams& status) { deliveries.put("17:" + status.status); };
    table.slot<EventSlot::CadTemplate>() = [&](const CadChangedParams& cad) { deliveries.put("15:" + cad.name); };
    table.slot<EventSlot::CadValueList>() = [&](const CadChangedParams& cad) { deliveries.put("16:" + cad.name); };
    connect(table);

    const std::string delivered = fixtureFile("events/DeliveredEvent.xml");
    ASSERT_FALSE(delivered.empty());
    // Five frames go out in a single send, so the receiver has to cut them apart by their length
    // fields. The third and fourth give no delivery and must not disturb the one behind them.
    ASSERT_TRUE(server->sendRaw(FakeServer::frameBytes(9999, delivered) +
                                FakeServer::frameBytes(9999, fixtureFile("events/presence.xml")) +
                                FakeServer::frameBytes(9999, "<deliveredEvent/>") + // case matters: no handler
                                FakeServer::frameBytes(9999, "no xml at all") +
                                FakeServer::frameBytes(9999, fixtureFile("events/ConnectionClearedEvent.xml"))));
    // This frame carries only an id and a type, yet the name expected below is CADTemplate:
    // cad.name does not come from the frame's text.
    ASSERT_TRUE(server->sendEvent("<CADTemplateEvent><id>1</id><type>added</type></CADTemplateEvent>"));
    // Rejected by its class: logged, not delivered, and delivery goes on.
    ASSERT_TRUE(server->sendEvent("<CADValueListEvent><id>3</id></CADValueListEvent>"));
    ASSERT_TRUE(server->sendEvent("<CADValueListEvent><id>2</id><type>added</type></CADValueListEvent>"));
    // Text after a zero byte is not handed to the parser.
    ASSERT_TRUE(server->sendEvent(std::string("<presence from=\"0\" status=\"Away\"/>\0<broken", 43)));
    // Nine frames make six deliveries. The last frame sent is one of the six, so once it is in,
    // the earlier frames have been dealt with too.
    ASSERT_TRUE(deliveries.waitFor(6));
    EXPECT_EQ(deliveries.values(), (std::vector<std::string>{"0:4711", "17:Available", "1", "15:CADTemplate",
                                                             "16:CADValueList", "17:Away"}));
    EXPECT_TRUE(log.contains("This is status message"));
    EXPECT_EQ(log.count("Can't parse Connector::parseEventWithName"), 1u);
}

// A frame that declares a document type is refused as one that is not
// well-formed: 109 KB that would read as a call id of 300 MB reach no record,
// and the next frame is delivered.
TEST_F(EventDelivery, AFrameThatDeclaresADocumentTypeIsRefusedAndTheNextDelivered)
{
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) {
        // If the references were expanded, the id would have 3000 times 102400 bytes. Recording
        // its size instead of its text keeps a failure message readable.
        deliveries.put("0:" + (call.callID.size() <= 64 ? call.callID : std::to_string(call.callID.size()) + " bytes"));
    };
    connect(table);

    const std::string hostile = entityDeclaration("DeliveredEvent", 100 * 1024) +
                                "<DeliveredEvent><monitorCrossRefID>17</monitorCrossRefID><connection><callID>" +
                                entityReferences(3000) + "</callID></connection></DeliveredEvent>";
    ASSERT_TRUE(server->sendEvent(hostile));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    // Frames are handled in arrival order, so this one delivery also means that the refused frame
    // is finished and its log lines can be counted.
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"0:4711"});
    EXPECT_EQ(log.count("XML error: line 1: the document declares a document type; refused unread"), 1u);
    EXPECT_EQ(log.count("This is status message"), 1u);
}

// libxml2 would hold the dispatch thread for minutes on a tag of 200,000
// attributes and build a node for each of a million elements: such frames
// are refused before they are read, as frames that are not well-formed, and
// the next frame is delivered.
TEST_F(EventDelivery, FramesOfTooManyAttributesOrElementsAreRefusedAndTheNextDelivered)
{
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) { deliveries.put("0:" + call.callID); };
    connect(table);

    // Call id 666 marks the refused frame: if it got through, 0:666 would stand ahead of 0:4711.
    const std::string call = "<monitorCrossRefID>17</monitorCrossRefID><connection><callID>666</callID></connection>";
    // Each frame breaks one limit: 200000 attributes against 256 in a tag, then 1000000 elements
    // against 100000 nodes in the document.
    ASSERT_TRUE(server->sendEvent("<DeliveredEvent" + attributeList(200000) + ">" + call + "</DeliveredEvent>"));
    ASSERT_TRUE(server->sendEvent(manyElements("DeliveredEvent", 1000000)));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"0:4711"});
    EXPECT_EQ(log.count("XML error: line 1: a start tag carries more than 256 attributes; refused unread"), 1u);
    EXPECT_EQ(log.count("XML error: line 1: the document holds more than 100000 elements, attributes and other "
                        "nodes; refused unread"),
              1u);
    EXPECT_EQ(log.count("This is status message"), 2u);
}

// An empty slot is treated differently by kind of event: one with a record is dropped without a
// log line, one without parameters logs that it can't be parsed.
TEST_F(EventDelivery, EmptySlotsParseAndDropAndNoParamsEventsSayCantParse)
{
    CstaHandlerTable table;
    table.slot<EventSlot::UploadAllLog>() = [&] { deliveries.put("59"); };
    connect(table);
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/DeliveredEvent.xml"))); // Delivered empty: dropped silently
    ASSERT_TRUE(server->sendEvent("<UploadCurrentLogEvent/>"));               // UploadCurrentLog empty
    ASSERT_TRUE(server->sendEvent("<UploadAllLogEvent/>"));                   // UploadAllLog set
    // Only the last frame has a filled slot, so its delivery shows that the two before it have
    // been handled.
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"59"});
    EXPECT_EQ(log.count("Can't parse Connector::parseEventWithoutParams"), 1u);
    // The newline matters: without it the text would also match the parseEventWithoutParams line
    // counted above, and the count would be 1.
    EXPECT_EQ(log.count("Can't parse Connector::parseEvent\n"), 0u);
}

// The exception must end with the frame that raised it: the presence frame behind it still has to
// be delivered by the same connector.
TEST_F(EventDelivery, ThrowingCallbackDropsOnlyItsFrame)
{
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams&) -> void { throw std::runtime_error("boom"); };
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams& status) { deliveries.put("17:" + status.status); };
    connect(table);
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/presence.xml")));
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"17:Available"});
    EXPECT_TRUE(log.contains("Exception in event handler DeliveredEvent: boom"));
}

TEST_F(EventDelivery, CallbacksAreThoseOfTheTableAtConstruction)
{
    CstaHandlerTable table;
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams&) { deliveries.put("original"); };
    connect(table);
    // Neither this assignment nor the clear() may reach the running connector, which goes on with
    // the callbacks the table held at connect().
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams&) { deliveries.put("changed later"); };
    table.clear();
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/presence.xml")));
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"original"});
}

TEST_F(EventDelivery, NothingIsDeliveredAfterStop)
{
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    CstaHandlerTable table;
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams& status) {
        deliveries.put(status.status);
        // True only for the first delivery. A second set_value() on the same promise would throw.
        if (deliveries.values().size() == 1) {
            entered.set_value();
            // The wait is bounded so that the callback comes back even if the test ends without
            // releasing it.
            released.wait_for(std::chrono::seconds(10));
        }
    };
    connect(table);
    ASSERT_TRUE(server->sendEvent("<presence from=\"0\" status=\"One\"/>"));
    entered.get_future().wait();
    // Two more frames queue up while the first callback runs.
    ASSERT_TRUE(server->sendEvent("<presence from=\"0\" status=\"Two\"/>"));
    ASSERT_TRUE(server->sendEvent("<presence from=\"0\" status=\"Three\"/>"));
    // Stop() waits for the connector's threads, one of which is held in the callback, so it needs
    // a thread of its own while the test goes on to release that callback.
    std::thread stopper([&] { connector->Stop(); });
    // Logged once the stop is flagged, before Stop() waits for the threads.
    ASSERT_TRUE(log.waitFor("Connector thread Stop() after set stopsignal"));
    // Released only after the stop is flagged; earlier, the callback could return and the frame
    // with Two be delivered before the stop.
    release.set_value();
    stopper.join();
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"One"});
}

TEST(ConnectorAddressBook, ReadyFiresOnceAndProgressOnlyWhenSet)
{
    RecordingLogSink log;
    LogLine::installSink(&log);
    {
        // The inner scope destroys the connector before the sink is uninstalled, so whatever it
        // logs on its way out still finds a live sink.
        Connector idle("127.0.0.1:1", true, CstaHandlerTable(), false);
        // With no callback set, a ready call leaves a log line, whereas the progress call below
        // passes silently.
        idle.fireAbReady();
        EXPECT_TRUE(log.contains("Skip AbReady after logout"));
        idle.fireAbProgress(3); // nothing set: nothing happens
        int ready = 0;
        int progress = 0;
        idle.setAbCallbacks([&] { ++ready; }, [&](int count) { progress = count; });
        idle.fireAbProgress(7);
        // The ready callback is used up by its first call: two calls leave the counter at 1.
        idle.fireAbReady();
        idle.fireAbReady();
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(progress, 7);
    }
    LogLine::installSink(nullptr);
}
