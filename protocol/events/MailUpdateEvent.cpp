/*
 * Binds the names of a mailbox update to members of _MailUpdateParams; the constructor hands this
 * table and the root path to RecordEvent, which does the reading. A name with "@" is an attribute
 * of the root, the others are child elements. Both notes pass through fromUtf8, while the ids are
 * taken as plain text.
 */
#include "protocol/events/MailUpdateEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlHelpers.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const MailUpdateEvent::Field MailUpdateEvent::fields[] = {
    {"@ownerId", readText<&_MailUpdateParams::ownerId>},
    {"@ownerType", readConverted<&_MailUpdateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_MailUpdateParams::monitorCrossRefID>},
    {"mailId", readText<&_MailUpdateParams::mailId>},
    {"mediaType", readConverted<&_MailUpdateParams::mediaType, mediaKindFromString>},
    {"note", readConverted<&_MailUpdateParams::note, fromUtf8>},
    {"noteMadeBy", readConverted<&_MailUpdateParams::noteMadeBy, fromUtf8>},
    {"noteTS", readNumber<&_MailUpdateParams::noteTS>},
    {"read", readFlag<&_MailUpdateParams::read>}};

MailUpdateEvent::MailUpdateEvent()
    : RecordEvent("/MailIncomingUpdateEvent/", fields)
{}
