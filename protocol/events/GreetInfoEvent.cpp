#include "protocol/events/GreetInfoEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/WordTable.h"

namespace {

// No type at all is the ordinary greeting.
const WordTable::Word kGreetingKinds[] = {{"", 3}, {"greeting", 3}, {"greetingAA", 4}, {"nameRecorded", 5}};

} // namespace

int32_t greetingKindFromString(const std::string& text)
{
    return WordTable::lookupOr(kGreetingKinds, text, 0);
}

const GreetInfoEvent::Field GreetInfoEvent::fields[] = {
    {"@ownerId", readText<&_GreetingInfoParams::ownerId>},
    {"@ownerType", readConverted<&_GreetingInfoParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_GreetingInfoParams::monitorCrossRefID>},
    {"name", readText<&_GreetingInfoParams::name>},
    {"index", readConverted<&_GreetingInfoParams::index, RecordText::number>},
    {"type", readConverted<&_GreetingInfoParams::type, greetingKindFromString>}};

GreetInfoEvent::GreetInfoEvent(const std::string& rootName)
    : RecordEvent("/" + rootName + "/", fields)
{
    // Text that is no XML still gets the kind of an absent type.
    m_params.type = greetingKindFromString(std::string());
}
