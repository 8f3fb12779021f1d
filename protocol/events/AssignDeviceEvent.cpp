#include "protocol/events/AssignDeviceEvent.h"

// The type is asked for only when there is a device.
bool AssignDeviceEvent::readType(_AssignParams& params, const char* path, xmlXPathContextPtr context)
{
    return !params.deviceID.empty() && readText<&_AssignParams::type>(params, path, context);
}

const AssignDeviceEvent::Field AssignDeviceEvent::fields[] = {{"deviceID", readText<&_AssignParams::deviceID>},
                                                              {"deviceID/@type", readType}};

AssignDeviceEvent::AssignDeviceEvent()
    : RecordEvent("/AssignDeviceInfo/", fields, Order::Listed)
{}
