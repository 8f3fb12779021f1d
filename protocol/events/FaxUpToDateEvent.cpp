/*
 * Reads one root attribute, the box, and converts its word through the folder map.
 */
#include "protocol/events/FaxUpToDateEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const FaxUpToDateEvent::Field FaxUpToDateEvent::fields[] = {
    {"@box", readConverted<&_FaxUpToDate::box, mailFolderFromString>}};

FaxUpToDateEvent::FaxUpToDateEvent()
    : RecordEvent("/FaxBoxUpToDate/", fields)
{}
