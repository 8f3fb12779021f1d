/*
 * Fills the record of a scheduled transmission from a table of element names and readers, which
 * the constructor passes to RecordEvent along with the root path.
 */
#include "protocol/events/FaxTransmissionScheduledEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// startTime and when2Send are separate elements with separate members, both read as numbers. The
// same holds for numberOfPages and currentPage, so keep each name beside its own member.
const FaxTransmissionScheduledEvent::Field FaxTransmissionScheduledEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxTransmitScheduledParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxTransmitScheduledParams::faxSessionID>},
    {"startTime", readNumber<&_FaxTransmitScheduledParams::startTime>},
    {"status", readConverted<&_FaxTransmitScheduledParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxTransmitScheduledParams::cause, faxCauseFromString>},
    {"when2Send", readNumber<&_FaxTransmitScheduledParams::when2Send>},
    {"numberOfPages", readNumber<&_FaxTransmitScheduledParams::numberOfPages>},
    {"currentPage", readNumber<&_FaxTransmitScheduledParams::currentPage>},
    {"docName", readText<&_FaxTransmitScheduledParams::docName>},
    {"toNumber", readText<&_FaxTransmitScheduledParams::toNumber>},
    {"toName", readText<&_FaxTransmitScheduledParams::toName>}};

FaxTransmissionScheduledEvent::FaxTransmissionScheduledEvent()
    : RecordEvent("/FaxTransmissionScheduledEvent/", fields)
{}
