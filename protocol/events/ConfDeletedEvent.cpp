/*
 * Maps the confId element under ConfDelEvent to the record through RecordEvent's field table.
 */
#include "protocol/events/ConfDeletedEvent.h"

const ConfDeletedEvent::Field ConfDeletedEvent::fields[] = {{"confId", readText<&ConfDeletedParams::confId>}};

ConfDeletedEvent::ConfDeletedEvent()
    : RecordEvent("/ConfDelEvent/", fields)
{}
