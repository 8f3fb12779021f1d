/*
 * Reads the groupId under the ImGroupRemoved root through a RecordEvent field table.
 */
#include "protocol/events/ImGroupRemovedEvent.h"

const ImGroupRemovedEvent::Field ImGroupRemovedEvent::fields[] = {
    {"groupId", readText<&ImGroupRemovedParams::groupId>}};

ImGroupRemovedEvent::ImGroupRemovedEvent()
    : RecordEvent("/ImGroupRemoved/", fields)
{}
