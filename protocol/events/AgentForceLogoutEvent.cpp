/*
 * Reads the two fields under "/AgentForcedLogoutEvent/" through a table: the group names as plain
 * text, the reason converted by forcedLogoutReasonFromString.
 */
#include "protocol/events/AgentForceLogoutEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const AgentForceLogoutEvent::Field AgentForceLogoutEvent::fields[] = {
    {"groupNames", readText<&AgentForceLogoutParams::groupNames>},
    {"reason", readConverted<&AgentForceLogoutParams::reason, forcedLogoutReasonFromString>},
};

AgentForceLogoutEvent::AgentForceLogoutEvent()
    : RecordEvent("/AgentForcedLogoutEvent/", fields)
{}
