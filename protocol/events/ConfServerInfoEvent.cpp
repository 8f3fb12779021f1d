/*
 * Reads the conference server's dial-in and invitation texts through RecordEvent's field table.
 * The root path comes from eventRootPath rather than from a literal, as in ConferenceEndedEvent.
 */
#include "protocol/events/ConfServerInfoEvent.h"

#include "protocol/xml/XmlHelpers.h"

const ConfServerInfoEvent::Field ConfServerInfoEvent::fields[] = {
    {"extension", readText<&ConfServerInfoParams::extension>},
    {"DID", readText<&ConfServerInfoParams::DID>},
    {"inviteSubject", readText<&ConfServerInfoParams::inviteSubject>},
    {"inviteBody", readText<&ConfServerInfoParams::inviteBody>},
    {"inviteVELKmeeting", readText<&ConfServerInfoParams::inviteVELKmeeting>}};

ConfServerInfoEvent::ConfServerInfoEvent()
    : RecordEvent(eventRootPath("ConfServerInfo", true), fields)
{}
