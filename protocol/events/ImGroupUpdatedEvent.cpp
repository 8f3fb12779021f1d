/*
 * Reads a group's changed properties through one table that mixes plain texts, a flag and two
 * converted values.
 */
#include "protocol/events/ImGroupUpdatedEvent.h"

#include "protocol/events/ChatGroupReaders.h"

// For groupType the record holds what isConfGroup makes of the text, not the text itself.
const ImGroupUpdatedEvent::Field ImGroupUpdatedEvent::fields[] = {
    {"groupId", readText<&ImGroupUpdatedParams::groupId>},
    {"ownerId", readText<&ImGroupUpdatedParams::ownerId>},
    {"name", readText<&ImGroupUpdatedParams::name>},
    {"groupNodeDomain", readText<&ImGroupUpdatedParams::groupNodeDomain>},
    {"private", readFlag<&ImGroupUpdatedParams::privateGroup>},
    {"groupType", readConverted<&ImGroupUpdatedParams::confGroup, isConfGroup>},
    {"groupNode", readConverted<&ImGroupUpdatedParams::groupNode, RecordText::number>}};

ImGroupUpdatedEvent::ImGroupUpdatedEvent()
    : RecordEvent("/ImGroupUpdated/", fields)
{}
