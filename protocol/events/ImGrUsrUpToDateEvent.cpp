/*
 * Reads the groupId under the imGroupUsersUpToDate root through a RecordEvent field table.
 */
#include "protocol/events/ImGrUsrUpToDateEvent.h"

const ImGrUsrUpToDateEvent::Field ImGrUsrUpToDateEvent::fields[] = {{"groupId", readText<&GroupIdParam::groupId>}};

ImGrUsrUpToDateEvent::ImGrUsrUpToDateEvent()
    : RecordEvent("/imGroupUsersUpToDate/", fields)
{}
