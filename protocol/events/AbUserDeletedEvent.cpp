/*
 * Reads the deleted entry's "userId" from under "/AbDeleteUserEvent/" through a one-row table.
 */
#include "protocol/events/AbUserDeletedEvent.h"

const AbUserDeletedEvent::Field AbUserDeletedEvent::fields[] = {{"userId", readText<&_AbUserDeletedParams::userId>}};

AbUserDeletedEvent::AbUserDeletedEvent()
    : RecordEvent("/AbDeleteUserEvent/", fields)
{}
