#include "protocol/events/MailDeleteEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const MailDeleteEvent::Field MailDeleteEvent::fields[] = {
    {"@ownerId", readText<&MailParams::ownerId>},
    {"@ownerType", readConverted<&MailParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&MailParams::monitorCrossRefID>},
    {"mailId", readText<&MailParams::mailId>},
    {"mediaType", readConverted<&MailParams::mediaType, mediaKindFromString>}};

MailDeleteEvent::MailDeleteEvent()
    : MailEvent("/MailIncomingDeleteEvent/", fields)
{}
