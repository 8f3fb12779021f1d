#include "protocol/events/MailboxUpToDateEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const MailboxUpToDateEvent::Field MailboxUpToDateEvent::fields[] = {
    {"@ownerId", readText<&_MailboxUpToDateParams::ownerId>},
    {"@ownerType", readConverted<&_MailboxUpToDateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_MailboxUpToDateParams::monitorCrossRefID>}};

MailboxUpToDateEvent::MailboxUpToDateEvent()
    : RecordEvent("/MailboxUpToDateEvent/", fields)
{}
