/*
 * Maps the conference id and the participant's id of a ConfDelParticipEvent to DelParticipParams,
 * both optional, for RecordEvent to read.
 */
#include "protocol/events/ParticipDeletedEvent.h"

const ParticipDeletedEvent::Field ParticipDeletedEvent::fields[] = {{"confId", readText<&DelParticipParams::confId>},
                                                                    {"id", readText<&DelParticipParams::id>}};

ParticipDeletedEvent::ParticipDeletedEvent()
    : RecordEvent("/ConfDelParticipEvent/", fields)
{}
