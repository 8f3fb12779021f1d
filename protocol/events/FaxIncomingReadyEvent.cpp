#include "protocol/events/FaxIncomingReadyEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

const FaxIncomingReadyEvent::Field FaxIncomingReadyEvent::fields[] = {
    {"@from", readText<&_FaxIncomingReadyParams::from>},
    {"@fromName", readText<&_FaxIncomingReadyParams::fromName>},
    {"@callerName", readText<&_FaxIncomingReadyParams::callerName>},
    {"@ownerId", readText<&_FaxIncomingReadyParams::ownerId>},
    {"@ownerType", readConverted<&_FaxIncomingReadyParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_FaxIncomingReadyParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxIncomingReadyParams::faxSessionID>},
    {"received", readText<&_FaxIncomingReadyParams::received>},
    {"numberOfPages", readNumber<&_FaxIncomingReadyParams::numberOfPages>},
    {"fileFormat", readText<&_FaxIncomingReadyParams::fileFormat>},
    {"read", readFlag<&_FaxIncomingReadyParams::read>}};

FaxIncomingReadyEvent::FaxIncomingReadyEvent()
    : RecordEvent("/FaxIncomingReadyEvent/", fields)
{
    // What an absent or empty element leaves, and what text that is no XML gives.
    m_params.numberOfPages = 1;
    m_params.fileFormat = "tif";
}
