/*
 * Fills a RetrievedParams by a fixed sequence of reads, in which only an empty "monitorCrossRefID"
 * makes parse return false.
 */
#include "protocol/events/RetrievedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const RetrievedEvent::Field RetrievedEvent::fields[] = {
    {"monitorCrossRefID", readText<&RetrievedParams::monitorCrossRefID>, Required},
    {"retrievedConnection/callID", readText<&RetrievedParams::callID>},
    {"retrievedConnection/deviceID", readText<&RetrievedParams::deviceID>},
    {"retrievingDevice/deviceIdentifier", readText<&RetrievedParams::retrievingDevice>},
    {"cause", readText<&RetrievedParams::cause>},
    {"state", readConverted<&RetrievedParams::state, callStateFromString>},
    {"direction", readConverted<&RetrievedParams::direction, callDirectionFromString>},
    {"cmdsAllowed/cmd", readCommandBits<&RetrievedParams::cmdsAllowed>},
    {"callTypeFlags", readNumber<&RetrievedParams::callTypeFlags>}};

// The "//" root makes paths such as "//cause", which isPlainPath refuses, so they are evaluated as
// XPath and match at any depth.
RetrievedEvent::RetrievedEvent()
    : RecordEvent("//", fields, Order::Listed)
{}
