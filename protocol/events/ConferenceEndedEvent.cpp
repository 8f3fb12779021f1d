/*
 * Fills the conference, access and group ids of an ended conference through RecordEvent's field
 * table, with eventRootPath building the root path from the name "ConfEnded".
 */
#include "protocol/events/ConferenceEndedEvent.h"

#include "protocol/xml/XmlHelpers.h"

const ConferenceEndedEvent::Field ConferenceEndedEvent::fields[] = {{"confId", readText<&ConfEndedParams::confId>},
                                                                    {"accessId", readText<&ConfEndedParams::accessId>},
                                                                    {"groupId", readText<&ConfEndedParams::groupId>}};

ConferenceEndedEvent::ConferenceEndedEvent()
    : RecordEvent(eventRootPath("ConfEnded", true), fields)
{}
