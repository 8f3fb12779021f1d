/*
 * Fills the record of a call being started from elements below the root, some of them one level
 * deeper. The monitor reference is the one Required field; the others may be missing.
 */
#include "protocol/events/ServiceInitiatedEvent.h"

const ServiceInitiatedEvent::Field ServiceInitiatedEvent::fields[] = {
    {"monitorCrossRefID", readText<&ServiceInitParams::monitorCrossRefID>, Required},
    {"initiatedConnection/callID", readText<&ServiceInitParams::callID>},
    {"initiatedConnection/deviceID", readText<&ServiceInitParams::deviceID>},
    {"initiatingDevice/deviceIdentifier", readText<&ServiceInitParams::initiatingDevice>},
    {"cause", readText<&ServiceInitParams::cause>}};

ServiceInitiatedEvent::ServiceInitiatedEvent()
    : RecordEvent("/ServiceInitiatedEvent/", fields, Order::Listed)
{}
