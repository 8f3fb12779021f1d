/*
 * Reads a single capability flag from below the root.
 */
#include "protocol/events/VelkCapabEvent.h"

const VelkCapabEvent::Field VelkCapabEvent::fields[] = {{"sms", readFlag<&VelkCapabParams::sms>}};

VelkCapabEvent::VelkCapabEvent()
    : RecordEvent("/velkCapabEvent/", fields)
{}
