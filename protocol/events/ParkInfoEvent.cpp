#include "protocol/events/ParkInfoEvent.h"

// In ascending byte order, as the park events have always read them.
const ParkInfoEvent::Field ParkInfoEvent::fields[] = {
    {"callerId", readText<&_ParkInfoParams::callerId>},     {"channelId", readText<&_ParkInfoParams::channelId>},
    {"operatorId", readText<&_ParkInfoParams::operatorId>}, {"parkId", readText<&_ParkInfoParams::parkId>},
    {"parkedBy", readText<&_ParkInfoParams::parkedBy>},     {"startTime", readText<&_ParkInfoParams::startTime>}};

ParkInfoEvent::ParkInfoEvent(const char* rootPath)
    : RecordEvent(rootPath, fields)
{}
