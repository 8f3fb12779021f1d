/*
 * Reads a changed conference through the shared field macro alone, with no extra entries and no
 * hooks.
 */
#include "protocol/events/ImGroupConferenceChangedEvent.h"

#include "protocol/events/ImGroupConferenceReaders.h"

const ImGroupConferenceChangedEvent::Field ImGroupConferenceChangedEvent::fields[] = {
    IM_GROUP_CONFERENCE_FIELDS(ImGroupConferenceChangedParams)};

ImGroupConferenceChangedEvent::ImGroupConferenceChangedEvent()
    : RecordEvent("/ImGroupConferenceChanged/", fields)
{}
