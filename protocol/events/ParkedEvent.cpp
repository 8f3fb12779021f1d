/*
 * Maps the monitor reference and the park number to ParkedParams; both are Required, so
 * RecordEvent refuses an empty one.
 */
#include "protocol/events/ParkedEvent.h"

const ParkedEvent::Field ParkedEvent::fields[] = {
    {"monitorCrossRefID", readText<&ParkedParams::monitorCrossRefID>, Required},
    {"parkID", readText<&ParkedParams::parkID>, Required}};

ParkedEvent::ParkedEvent()
    : RecordEvent("/callParkInfo/", fields, Order::Listed)
{}
