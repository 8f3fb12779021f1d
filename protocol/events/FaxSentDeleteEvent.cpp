/*
 * Reads a FaxSentDeleteEvent message into its record through a table of rows handed to
 * RecordEvent.
 */
#include "protocol/events/FaxSentDeleteEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// An unknown status or cause word gives 0, just as an absent one does.
const FaxSentDeleteEvent::Field FaxSentDeleteEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxSentDeleteParams::monitorCrossRefID>},
    {"faxSessionID", readText<&_FaxSentDeleteParams::faxSessionID>},
    {"status", readConverted<&_FaxSentDeleteParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxSentDeleteParams::cause, faxCauseFromString>}};

FaxSentDeleteEvent::FaxSentDeleteEvent()
    : RecordEvent("/FaxSentDeleteEvent/", fields)
{}
