/*
 * Reads the location's id as text and turns its "type" word into a number or enumerator through
 * locationChangeFromString.
 */
#include "protocol/events/LocationChangedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const LocationChangedEvent::Field LocationChangedEvent::fields[] = {
    {"id", readText<&LocationChangedParams::id>},
    {"type", readConverted<&LocationChangedParams::type, locationChangeFromString>},
};

LocationChangedEvent::LocationChangedEvent()
    : RecordEvent("/LocationChangedEvent/", fields)
{}
