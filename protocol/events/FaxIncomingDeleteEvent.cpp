#include "protocol/events/FaxIncomingDeleteEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const FaxIncomingDeleteEvent::Field FaxIncomingDeleteEvent::fields[] = {
    {"@ownerId", readText<&_FaxIncomingDeleteParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingDeleteParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingDeleteParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingDeleteParams::faxSessionID>}};

FaxIncomingDeleteEvent::FaxIncomingDeleteEvent()
    : RecordEvent("/FaxIncomingDeleteEvent/", fields)
{}
