/*
 * Lists which element of a failed call's message fills which FailedParams member; RecordEvent does
 * the reading.
 */
#include "protocol/events/FailedEvent.h"

// The monitor reference alone is Required; the other rows may be absent.
const FailedEvent::Field FailedEvent::fields[] = {
    {"monitorCrossRefID", readText<&FailedParams::monitorCrossRefID>, Required},
    {"failedConnection/callID", readText<&FailedParams::callID>},
    {"failedConnection/deviceID", readText<&FailedParams::deviceID>},
    {"callingDevice/deviceIdentifier", readText<&FailedParams::callingDevice>},
    {"calledDevice/deviceIdentifier", readText<&FailedParams::calledDevice>},
    {"cause", readText<&FailedParams::cause>}};

FailedEvent::FailedEvent()
    : RecordEvent("/FailedEvent/", fields, Order::Listed)
{}
