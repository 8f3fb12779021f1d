/*
 * Sends rule events from the server to a connected client and checks that each kind reaches its
 * own handler slot. Every handler puts one text into deliveries, made of a number for the slot and
 * the main values received. Comparing the whole list at the end therefore checks slot, content and
 * order together.
 */
#include "ConnectorTestSupport.h"
#include "protocol/events/CallHandlingRule.h"
#include "protocol/events/VmNtfRule.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <boost/pointer_cast.hpp>

namespace {

class RuleDelivery : public EventDeliveryTest
{
};

// Finds the rule's real type by trying the casts in turn. Casting a null pointer gives null, so a
// missing rule passes both tests and ends as "null", while a rule of some third type gives
// "other".
std::string ruleKey(const RuleChangedParams& params)
{
    if (const auto chr = boost::dynamic_pointer_cast<Chr>(params.rule)) {
        return "chr " + chr->ruleId;
    }
    if (const auto vm = boost::dynamic_pointer_cast<VmNtfRule>(params.rule)) {
        return "vm " + vm->ruleId;
    }
    return params.rule ? "other" : "null";
}

} // namespace

TEST_F(RuleDelivery, EachRootReachesItsSlot)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ChrStatusChanged>() = [&](const ChrStatusParams& p) {
        deliveries.put(std::string("94:") + (p.chPresent ? "present" : "-") + (p.chActive ? ",active" : ",-"));
    };
    table.slot<EventSlot::ChrChanged>() = [&](const RuleChangedParams& p) { deliveries.put("95:" + ruleKey(p)); };
    table.slot<EventSlot::ChrDeleted>() = [&](const RuleDeletedParams& p) { deliveries.put("96:" + p.ruleId); };
    table.slot<EventSlot::VmNtfAdded>() = [&](const RuleChangedParams& p) { deliveries.put("97:" + ruleKey(p)); };
    table.slot<EventSlot::VmNtfUpdated>() = [&](const RuleChangedParams& p) { deliveries.put("98:" + ruleKey(p)); };
    table.slot<EventSlot::VmNtfDeleted>() = [&](const RuleDeletedParams& p) { deliveries.put("99:" + p.ruleId); };
    connect(table);

    for (const char* fixture : {"ChrStatusChanged", "ChrChanged", "ChrChanged-hidden", "ChrDeleted", "VmNtfAdded",
                                "VmNtfUpdated", "VmNtfDeleted"}) {
        const std::string xml = fixtureFile(std::string("events/") + fixture + ".xml");
        ASSERT_FALSE(xml.empty()) << fixture;
        ASSERT_TRUE(server->sendEvent(xml)) << fixture;
    }
    // Delivered with no rule, unlike ChrChanged.
    ASSERT_TRUE(server->sendEvent("<VmNtfAdded><other/></VmNtfAdded>"));
    // Eight events were sent but seven deliveries are due, since ChrChanged-hidden yields none.
    // The event without a rule went last, so its "97:null" closes the list.
    ASSERT_TRUE(deliveries.waitFor(7));
    // The rule numbered -10 is logged and dropped.
    EXPECT_EQ(deliveries.values(), (std::vector<std::string>{"94:present,active", "95:chr 12", "96:12", "97:vm 5",
                                                             "98:vm 6", "99:5", "97:null"}));
    // The VmNtfAdded without a rule is delivered, and must not add a second parse error.
    EXPECT_EQ(log.count("Can't parse Connector::parseEvent"), 1u);
}
