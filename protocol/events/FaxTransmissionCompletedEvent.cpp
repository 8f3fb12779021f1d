/*
 * Fills the record of a completed transmission from a table of element names and readers, which
 * the constructor passes to RecordEvent along with the root path.
 */
#include "protocol/events/FaxTransmissionCompletedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// The reader decides the form of each value: times and page counts become numbers, while toNumber
// stays text and so keeps leading zeros.
const FaxTransmissionCompletedEvent::Field FaxTransmissionCompletedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitCompletedParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitCompletedParams::faxSessionID>},
    {"startTime", readNumber<&_FaxTransmitCompletedParams::startTime>},
    {"status", readConverted<&_FaxTransmitCompletedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitCompletedParams::cause, faxCauseFromString>},
    {"numberOfPages", readNumber<&_FaxTransmitCompletedParams::numberOfPages>},
    {"docName", readText<&_FaxTransmitCompletedParams::docName>},
    {"toNumber", readText<&_FaxTransmitCompletedParams::toNumber>},
    {"toName", readText<&_FaxTransmitCompletedParams::toName>}};

FaxTransmissionCompletedEvent::FaxTransmissionCompletedEvent()
    : RecordEvent("/FaxTransmissionCompletedEvent/", fields)
{}
