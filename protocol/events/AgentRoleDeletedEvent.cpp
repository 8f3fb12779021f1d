/*
 * Takes a single text, roleId, from under the event's root into the record.
 */
#include "protocol/events/AgentRoleDeletedEvent.h"

const AgentRoleDeletedEvent::Field AgentRoleDeletedEvent::fields[] = {
    {"roleId", readText<&AgentRoleDeletedParams::roleId>}};

AgentRoleDeletedEvent::AgentRoleDeletedEvent()
    : RecordEvent("/AgentDeleteEvent/", fields)
{}
