/*
 * Reads deviceID as text and success through the flag reader, both from under the event's own
 * root.
 */
#include "protocol/events/AssignDeviceByCallEvent.h"

const AssignDeviceByCallEvent::Field AssignDeviceByCallEvent::fields[] = {
    {"deviceID", readText<&AssignByCallParams::deviceID>},
    {"success", readFlagIfPresent<&AssignByCallParams::success>}};

AssignDeviceByCallEvent::AssignDeviceByCallEvent()
    : RecordEvent("/AssignDeviceByCallEvent/", fields)
{}
