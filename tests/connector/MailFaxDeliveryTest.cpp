/*
 * Sends one fixture frame for each voicemail and fax event through a real connection and checks
 * that it lands in its own slot with its record filled. Each callback writes its slot number and a
 * key field of the record into the shared mailbox, so a single comparison covers routing, parsing
 * and order. The table, the list of roots and the expected strings belong together: an event added
 * to one needs its entry in the others.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// A separate fixture class gives these tests their own suite name; connection, mailbox and log
// come from the base.
class MailFaxDelivery : public EventDeliveryTest
{
};

} // namespace

// A frame of each voicemail and fax root, from the fixtures, reaches its own
// slot over the connection with the record's key field.
TEST_F(MailFaxDelivery, EachRootReachesItsSlot)
{
    CstaHandlerTable table;
    // The slot callbacks copy this helper, and it holds only the fixture pointer, so they do not
    // depend on the local variable. The number is written by hand and must fit the slot it is used
    // for, since the expected strings rely on it.
    auto put = [this](int slot, const std::string& key) { deliveries.put(std::to_string(slot) + ":" + key); };
    // The key of this record is a number, so it is converted; most of the others pass on a string.
    table.slot<EventSlot::FaxBoxUpToDate>() = [=](const _FaxUpToDate& p) { put(28, std::to_string(p.box)); };
    table.slot<EventSlot::FaxQueued>() = [=](const _FaxQueuedParams& p) { put(29, p.faxSessionID); };
    table.slot<EventSlot::FaxSentDelete>() = [=](const _FaxSentDeleteParams& p) { put(30, p.faxSessionID); };
    table.slot<EventSlot::FaxTransmissionStarted>() = [=](const _FaxTransmitStartedParams& p) {
        put(31, p.faxSessionID);
    };
    table.slot<EventSlot::FaxTransmissionProgress>() = [=](const _FaxTransmitProgressParams& p) {
        put(32, p.faxSessionID);
    };
    table.slot<EventSlot::FaxTransmissionCompleted>() = [=](const _FaxTransmitCompletedParams& p) {
        put(33, p.faxSessionID);
    };
    table.slot<EventSlot::FaxTransmissionScheduled>() = [=](const _FaxTransmitScheduledParams& p) {
        put(34, p.faxSessionID);
    };
    table.slot<EventSlot::FaxTransmitFailed>() = [=](const _FaxTransmitFailedParams& p) { put(35, p.faxSessionID); };
    // The three incoming fax events carry the same session id in their fixtures, fs-2001, so only
    // the slot number tells them apart.
    table.slot<EventSlot::FaxIncomingReady>() = [=](const _FaxIncomingReadyParams& p) { put(36, p.faxSessionID); };
    table.slot<EventSlot::FaxIncomingUpdate>() = [=](const _FaxIncomingUpdateParams& p) { put(37, p.faxSessionID); };
    table.slot<EventSlot::FaxIncomingDelete>() = [=](const _FaxIncomingDeleteParams& p) { put(38, p.faxSessionID); };
    table.slot<EventSlot::MailIncomingReady>() = [=](const _MailIncomingReadyParams& p) { put(39, p.mailId); };
    table.slot<EventSlot::MailIncomingUpdate>() = [=](const _MailUpdateParams& p) { put(40, p.mailId); };
    // This slot receives a pointer to the base record, and the cast finds out whether it is really
    // a transcription. If so, a plus sign and the first five characters follow the id, giving
    // vm-3001+Hallo; a plain record would give the id alone.
    table.slot<EventSlot::MailTranscriptionReady>() = [=](const MailParams* p) {
        const auto* transcribed = dynamic_cast<const MailTranscriptionParams*>(p);
        put(41, p->mailId + (transcribed ? "+" + transcribed->transcription.substr(0, 5) : std::string()));
    };
    // Same pointer type, but a plain record is expected here: a transcription would add a plus
    // sign to the id.
    table.slot<EventSlot::MailIncomingDelete>() = [=](const MailParams* p) {
        put(42, p->mailId + (dynamic_cast<const MailTranscriptionParams*>(p) ? "+" : ""));
    };
    table.slot<EventSlot::MailboxUpToDate>() = [=](const _MailboxUpToDateParams& p) { put(43, p.ownerId); };
    table.slot<EventSlot::MailboxNodeChanged>() = [=](const _MailboxNodeChanged& p) { put(44, p.ownerId); };
    // The three greeting slots share one record type, so the compiler would not notice if two of
    // them were mixed up. The number in front does.
    table.slot<EventSlot::GreetingReady>() = [=](const _GreetingInfoParams& p) { put(66, p.name); };
    table.slot<EventSlot::GreetingActive>() = [=](const _GreetingInfoParams& p) { put(67, p.name); };
    table.slot<EventSlot::GreetingDelete>() = [=](const _GreetingInfoParams& p) { put(68, p.name); };
    // The size of the unsent list is added to the id, so entries lost in parsing show as a number
    // other than 3.
    table.slot<EventSlot::MailSend>() = [=](const _MailSendParams& p) {
        put(69, p.mailId + "/" + std::to_string(p.unsent.size()));
    };
    table.slot<EventSlot::VmOnDeviceState>() = [=](const VmOnDeviceStateParams& p) {
        put(113, p.mailId + "/" + std::to_string(p.state));
    };
    connect(table);

    // Each name is both the root element and the file name of the fixture. Two of them,
    // FaxBoxUpToDate and MailboxNodeChanged, have no Event at the end. The order must be that of
    // the expected strings below.
    const char* const roots[] = {"FaxBoxUpToDate",
                                 "FaxQueuedEvent",
                                 "FaxSentDeleteEvent",
                                 "FaxTransmissionStartedEvent",
                                 "FaxTransmissionProgressEvent",
                                 "FaxTransmissionCompletedEvent",
                                 "FaxTransmissionScheduledEvent",
                                 "FaxTransmitFailedEvent",
                                 "FaxIncomingReadyEvent",
                                 "FaxIncomingUpdateEvent",
                                 "FaxIncomingDeleteEvent",
                                 "MailIncomingReadyEvent",
                                 "MailIncomingUpdateEvent",
                                 "MailTranscriptionReadyEvent",
                                 "MailIncomingDeleteEvent",
                                 "MailboxUpToDateEvent",
                                 "MailboxNodeChanged",
                                 "GreetingReadyEvent",
                                 "GreetingActiveEvent",
                                 "GreetingDeleteEvent",
                                 "MailSendEvent",
                                 "VmOnDeviceStateEvent"};
    for (const char* root : roots) {
        const std::string xml = fixtureFile(std::string("events/") + root + ".xml");
        // Stops at an empty fixture and names it; otherwise the test would only show a delivery
        // missing at the end.
        ASSERT_FALSE(xml.empty()) << root;
        ASSERT_TRUE(server->sendEvent(xml)) << root;
    }
    // 22 roots, 22 deliveries. The count alone would also be reached with slots swapped, so the
    // comparison below is what proves the routing.
    ASSERT_TRUE(deliveries.waitFor(std::size(roots)));
    // The greeting names are spelled as UTF-8 bytes, a sequence of four in the first and of two in
    // the second, and must arrive unchanged.
    EXPECT_EQ(deliveries.values(),
              (std::vector<std::string>{"28:2",           "29:fs-1001",       "30:fs-1002",
                                        "31:fs-1003",     "32:fs-1004",       "33:fs-1005",
                                        "34:fs-1006",     "35:fs-1007",       "36:fs-2001",
                                        "37:fs-2001",     "38:fs-2001",       "39:vm-3001",
                                        "40:vm-3001",     "41:vm-3001+Hallo", "42:vm-3001",
                                        "43:group-12",    "44:group-12",      "66:Urlaub \xF0\x9F\x98\x80",
                                        "67:B\xC3\xBCro", "68:Name",          "69:vm-3001/3",
                                        "113:vm-3001/4"}));
    // The text is the common start of the various parse failure lines, so this one count covers
    // them together.
    EXPECT_EQ(log.count("Can't parse"), 0u);
}
