/*
 * Reads the group's and the user's ids from a removal message into the record, both as plain text.
 */
#include "protocol/events/ImGroupUserRemovedEvent.h"

const ImGroupUserRemovedEvent::Field ImGroupUserRemovedEvent::fields[] = {
    {"groupId", readText<&ImGroupUserRemovedParams::groupId>}, {"userId", readText<&ImGroupUserRemovedParams::userId>}};

ImGroupUserRemovedEvent::ImGroupUserRemovedEvent()
    : RecordEvent("/ImGroupUserRemoved/", fields)
{}
