/*
 * Copies two attributes of the root, marked by the "@" in their paths, into the presence record.
 */
#include "protocol/events/ServicePresenceEvent.h"

const ServicePresenceEvent::Field ServicePresenceEvent::fields[] = {
    {"@roleId", readText<&ServicePresenceParams::roleId>},
    {"@status", readText<&ServicePresenceParams::status>},
};

ServicePresenceEvent::ServicePresenceEvent()
    : RecordEvent("/agentPresence/", fields)
{}
