/*
 * Has RecordEvent read the NewPsw element of a DevicePswChanged message into newPsw.
 */
#include "protocol/events/PswChangedEvent.h"

const PswChangedEvent::Field PswChangedEvent::fields[] = {
    {"NewPsw", readText<&_PswChanged::newPsw>},
};

PswChangedEvent::PswChangedEvent()
    : RecordEvent("/DevicePswChanged/", fields)
{}
