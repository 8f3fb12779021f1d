/*
 * Reads the single "groupId" element of the message into a GroupIdParam record.
 */
#include "protocol/events/ImHistGrUpToDateEvent.h"

const ImHistGrUpToDateEvent::Field ImHistGrUpToDateEvent::fields[] = {{"groupId", readText<&GroupIdParam::groupId>}};

ImHistGrUpToDateEvent::ImHistGrUpToDateEvent()
    : RecordEvent("/imHistoryGroupUpToDate/", fields)
{}
