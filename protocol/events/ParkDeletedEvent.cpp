/*
 * Gives RecordEvent the one element it reads for a ParkDeletedEvent, the channelId.
 */
#include "protocol/events/ParkDeletedEvent.h"

const ParkDeletedEvent::Field ParkDeletedEvent::fields[] = {{"channelId", readText<&_ParkDeletedParams::channelId>}};

ParkDeletedEvent::ParkDeletedEvent()
    : RecordEvent("/ParkDeletedEvent/", fields)
{}
