#include "protocol/events/ImGroupUserUpdatedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Empty "userType" and "acceptStatus" give the maps' defaults, which are the
// record's start values.
const ImGroupUserUpdatedEvent::Field ImGroupUserUpdatedEvent::fields[] = {
    {"userId", readText<&ImGroupUserParams::userId>},
    {"userName", readText<&ImGroupUserParams::userName>},
    {"userType", readConverted<&ImGroupUserParams::userType, chatKindFromString>},
    {"acceptStatus", readConverted<&ImGroupUserParams::acceptStatus, inviteStateFromString>},
    {"groupId", readText<&ImGroupUserUpdatedParams::groupId>}};

ImGroupUserUpdatedEvent::ImGroupUserUpdatedEvent()
    : ImGroupUserEvent("/ImGroupUserUpdated/", fields)
{}
