/*
 * Maps the elements of an OriginatedEvent to OriginatedParams for RecordEvent to read; a missing
 * call, device or cause does not fail the parse.
 */
#include "protocol/events/OriginatedEvent.h"

// The deviceID of the connection and the identifiers of the calling and called device are separate
// values, each found by its parent element.
const OriginatedEvent::Field OriginatedEvent::fields[] = {
    {"monitorCrossRefID", readText<&OriginatedParams::monitorCrossRefID>, Required},
    {"originatedConnection/callID", readText<&OriginatedParams::callID>},
    {"originatedConnection/deviceID", readText<&OriginatedParams::deviceID>},
    {"callingDevice/deviceIdentifier", readText<&OriginatedParams::callingDevice>},
    {"calledDevice/deviceIdentifier", readText<&OriginatedParams::calledDevice>},
    {"cause", readText<&OriginatedParams::cause>}};

OriginatedEvent::OriginatedEvent()
    : RecordEvent("/OriginatedEvent/", fields, Order::Listed)
{}
