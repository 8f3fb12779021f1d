/*
 * Reads a failed transmission's session, error and cause through a table handed to RecordEvent.
 */
#include "protocol/events/FaxTransmitFailedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// errorCode holds a status map value and cause a cause map value; errorDescription stays as the
// text that was sent.
const FaxTransmitFailedEvent::Field FaxTransmitFailedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitFailedParams::monitorCrossRefID>},
    {"eventMsgID", readText<&_FaxTransmitFailedParams::eventMsgID>},
    {"faxSessionID", readText<&_FaxTransmitFailedParams::faxSessionID>},
    // The server sends a status word here, so the status map reads it.
    {"errorCode", readConverted<&_FaxTransmitFailedParams::errorCode, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitFailedParams::cause, faxCauseFromString>},
    {"errorDescription", readText<&_FaxTransmitFailedParams::errorDescription>}};

FaxTransmitFailedEvent::FaxTransmitFailedEvent()
    : RecordEvent("/FaxTransmitFailedEvent/", fields)
{}
