/*
 * Reads how many pages of a fax session have been transmitted, through a table handed to
 * RecordEvent.
 */
#include "protocol/events/FaxTransmissionProgressEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// No total is read here, so transmittedPages alone does not give a percentage.
const FaxTransmissionProgressEvent::Field FaxTransmissionProgressEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitProgressParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitProgressParams::faxSessionID>},
    {"transmittedPages", readNumber<&_FaxTransmitProgressParams::transmittedPages>}};

FaxTransmissionProgressEvent::FaxTransmissionProgressEvent()
    : RecordEvent("/FaxTransmissionProgressEvent/", fields)
{}
