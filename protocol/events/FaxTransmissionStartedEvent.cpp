/*
 * Reads the session, status and cause of a started transmission through a table handed to
 * RecordEvent.
 */
#include "protocol/events/FaxTransmissionStartedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// status and cause use different maps, so their numbers are not comparable with each other.
const FaxTransmissionStartedEvent::Field FaxTransmissionStartedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitStartedParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitStartedParams::faxSessionID>},
    {"status", readConverted<&_FaxTransmitStartedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitStartedParams::cause, faxCauseFromString>}};

FaxTransmissionStartedEvent::FaxTransmissionStartedEvent()
    : RecordEvent("/FaxTransmissionStartedEvent/", fields)
{}
