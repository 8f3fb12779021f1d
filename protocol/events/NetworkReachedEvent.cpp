/*
 * Maps the elements of a NetworkReachedEvent to NetworkReachedParams for RecordEvent to read, with
 * the monitor reference as the only Required one.
 */
#include "protocol/events/NetworkReachedEvent.h"

// A slash steps into a child element. Three parents hold a deviceIdentifier, so the parent's name
// is what keeps these values apart.
const NetworkReachedEvent::Field NetworkReachedEvent::fields[] = {
    {"monitorCrossRefID", readText<&NetworkReachedParams::monitorCrossRefID>, Required},
    {"outboundConnection/callID", readText<&NetworkReachedParams::callID>},
    {"outboundConnection/deviceID", readText<&NetworkReachedParams::deviceID>},
    {"networkInterfaceUsed/deviceIdentifier", readText<&NetworkReachedParams::networkInterfaceUsed>},
    {"callingDevice/deviceIdentifier", readText<&NetworkReachedParams::callingDevice>},
    {"calledDevice/deviceIdentifier", readText<&NetworkReachedParams::calledDevice>},
    {"cause", readText<&NetworkReachedParams::cause>}};

NetworkReachedEvent::NetworkReachedEvent()
    : RecordEvent("/NetworkReachedEvent/", fields, Order::Listed)
{}
