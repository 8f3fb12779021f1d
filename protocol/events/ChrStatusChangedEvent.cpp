/*
 * Lists the two flag elements under ChrStatusChanged and hands the table to RecordEvent.
 */
#include "protocol/events/ChrStatusChangedEvent.h"

const ChrStatusChangedEvent::Field ChrStatusChangedEvent::fields[] = {
    {"ChPresent", readFlag<&ChrStatusParams::chPresent>},
    {"ChActive", readFlag<&ChrStatusParams::chActive>},
};

ChrStatusChangedEvent::ChrStatusChangedEvent()
    : RecordEvent("/ChrStatusChanged/", fields)
{}
