/*
 * Reads a dropped connection through RecordEvent's field table, where nested values are named by
 * paths relative to the root. Only the monitor reference is marked Required, and the table is used
 * with Order::Listed.
 */
#include "protocol/events/ConnectionClearedEvent.h"

const ConnectionClearedEvent::Field ConnectionClearedEvent::fields[] = {
    {"monitorCrossRefID", readText<&ClearedParams::monitorCrossRefID>, Required},
    {"droppedConnection/callID", readText<&ClearedParams::callID>},
    {"droppedConnection/deviceID", readText<&ClearedParams::deviceID>},
    {"releasingDevice/deviceIdentifier", readText<&ClearedParams::releasingDevice>},
    {"cause", readText<&ClearedParams::cause>}};

ConnectionClearedEvent::ConnectionClearedEvent()
    : RecordEvent("/ConnectionClearedEvent/", fields, Order::Listed)
{}
