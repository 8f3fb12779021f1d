#include "protocol/events/FaxIncomingUpdateEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const FaxIncomingUpdateEvent::Field FaxIncomingUpdateEvent::fields[] = {
    {"@ownerId", readText<&_FaxIncomingUpdateParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingUpdateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingUpdateParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingUpdateParams::faxSessionID>},
    {"read", readFlag<&_FaxIncomingUpdateParams::read>}};

FaxIncomingUpdateEvent::FaxIncomingUpdateEvent()
    : RecordEvent("/FaxIncomingUpdateEvent/", fields)
{}
