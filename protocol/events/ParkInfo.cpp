/*
 * Reads the six texts of a parked call under a root path chosen by the caller and returns them as
 * one record.
 */
#include "protocol/events/ParkInfo.h"

ParkInfo::ParkInfo(const std::string& xml, const std::string& root)
    : rootPath(root)
{
    // The root path is already set by the initializer list, and parse needs it to find the
    // elements.
    ParkInfo::parse(xml);
}

bool ParkInfo::parse(const std::string& xml)
{
    return readFieldTable(xml, rootPath,
                          {{"channelId", &channelId},
                           {"parkId", &parkId},
                           {"callerId", &callerId},
                           {"parkedBy", &parkedBy},
                           {"startTime", &startTime},
                           {"operatorId", &operatorId}});
}

_ParkInfoParams ParkInfo::fields() const
{
    // The braces fill the record by position; all six values are strings, so a swapped pair would
    // still compile.
    return _ParkInfoParams{channelId, parkId, callerId, parkedBy, startTime, operatorId};
}
