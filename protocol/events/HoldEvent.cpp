/*
 * Fills HoldParams from a held-call event through one table of paths and readers, which the
 * RecordEvent base applies; the class adds no parsing step of its own.
 */
#include "protocol/events/HoldEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const HoldEvent::Field HoldEvent::fields[] = {
    {"monitorCrossRefID", readText<&HoldParams::monitorCrossRefID>, Required},
    {"heldConnection/callID", readText<&HoldParams::callID>},
    {"heldConnection/deviceID", readText<&HoldParams::deviceID>},
    {"holdingDevice/deviceIdentifier", readText<&HoldParams::holdingDevice>},
    {"cause", readText<&HoldParams::cause>},
    {"state", readConverted<&HoldParams::state, callStateFromString>},
    {"direction", readConverted<&HoldParams::direction, callDirectionFromString>},
    {"cmdsAllowed/cmd", readCommandBits<&HoldParams::cmdsAllowed>},
    {"callTypeFlags", readNumber<&HoldParams::callTypeFlags>}};

// The bare "//" turns each table path into a descendant search, so one table fits either root
// element.
HoldEvent::HoldEvent()
    : RecordEvent("//", fields, Order::Listed)
{}
