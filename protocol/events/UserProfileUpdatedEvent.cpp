/*
 * Fills the record with the id of the changed profile, read as plain text.
 */
#include "protocol/events/UserProfileUpdatedEvent.h"

const UserProfileUpdatedEvent::Field UserProfileUpdatedEvent::fields[] = {
    {"profileId", readText<&UserProfileParams::profileId>}};

UserProfileUpdatedEvent::UserProfileUpdatedEvent()
    : RecordEvent("/UserProfileUpdatedEvent/", fields)
{}
