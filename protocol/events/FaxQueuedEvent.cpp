/*
 * Binds the elements of a queued-fax message to _FaxQueuedParams through a table that the
 * constructor hands to RecordEvent.
 */
#include "protocol/events/FaxQueuedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// queuePosition stays text, while status and cause are converted by two separate maps.
const FaxQueuedEvent::Field FaxQueuedEvent::fields[] = {
    {"monitorCrossRefID", readText<&_FaxQueuedParams::monitorCrossRefID>},
    {"eventMsgID", readText<&_FaxQueuedParams::eventMsgID>},
    {"faxSessionID", readText<&_FaxQueuedParams::faxSessionID>},
    {"queuePosition", readText<&_FaxQueuedParams::queuePosition>},
    {"status", readConverted<&_FaxQueuedParams::status, faxStatusFromString>},
    {"cause", readConverted<&_FaxQueuedParams::cause, faxCauseFromString>}};

FaxQueuedEvent::FaxQueuedEvent()
    : RecordEvent("/FaxQueuedEvent/", fields)
{}
