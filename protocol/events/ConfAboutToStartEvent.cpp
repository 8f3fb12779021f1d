/*
 * Reads a conference id as text and startIn as a number from below ConfAboutStartEvent, a root
 * spelled differently from the class.
 */
#include "protocol/events/ConfAboutToStartEvent.h"

const ConfAboutToStartEvent::Field ConfAboutToStartEvent::fields[] = {
    {"confId", readText<&ConfAboutToStartParams::confId>}, {"startIn", readNumber<&ConfAboutToStartParams::startIn>}};

ConfAboutToStartEvent::ConfAboutToStartEvent()
    : RecordEvent("/ConfAboutStartEvent/", fields)
{}
