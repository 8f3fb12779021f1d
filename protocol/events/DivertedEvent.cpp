/*
 * Reads a diverted call from six element paths under "/DivertedEvent/" into a DivertedParams
 * record, using the shared RecordEvent parsing.
 */
#include "protocol/events/DivertedEvent.h"

// Each path continues the root given to the constructor, so "cause" is looked up as
// "/DivertedEvent/cause".
const DivertedEvent::Field DivertedEvent::fields[] = {
    {"monitorCrossRefID", readText<&DivertedParams::monitorCrossRefID>, Required},
    {"connection/callID", readText<&DivertedParams::callID>},
    {"connection/deviceID", readText<&DivertedParams::deviceID>},
    {"divertingDevice/deviceIdentifier", readText<&DivertedParams::divertingDevice>},
    {"newDestination/deviceIdentifier", readText<&DivertedParams::newDestination>},
    {"cause", readText<&DivertedParams::cause>}};

DivertedEvent::DivertedEvent()
    : RecordEvent("/DivertedEvent/", fields, Order::Listed)
{}
