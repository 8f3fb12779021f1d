/*
 * Shares one confId field table among events that differ only in root path.
 */
#include "protocol/events/ConfIdEvent.h"

const ConfIdEvent::Field ConfIdEvent::fields[] = {{"confId", readText<&ConfIdParams::confId>}};

ConfIdEvent::ConfIdEvent(const char* rootPath)
    : RecordEvent(rootPath, fields)
{}
