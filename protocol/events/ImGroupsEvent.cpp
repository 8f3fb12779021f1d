/*
 * Reads the counts and the user id from the root's attributes, then turns each admitted "ImGroup"
 * element into a group through parseImGroup.
 */
#include "protocol/events/ImGroupsEvent.h"

#include "protocol/events/ChatGroupReaders.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>

// rowCount comes before the groups because readGroups uses it as both gate and limit.
const ImGroupsEvent::Field ImGroupsEvent::fields[] = {{"/@rowCount", readNumber<&ImGroupsParams::rowCount>},
                                                      {"/@totalCount", readNumber<&ImGroupsParams::totalCount>},
                                                      {"/@userId", readText<&ImGroupsParams::userId>},
                                                      {"/ImGroup", readGroups}};

ImGroupsEvent::ImGroupsEvent()
    : RecordEvent("/ImGroupsEvent", fields, Order::Listed)
{}

bool ImGroupsEvent::readGroups(ImGroupsParams& record, const char* path, xmlXPathContextPtr context)
{
    if (record.rowCount <= 0) {
        return false;
    }
    XPathObjectHolder groups(path, context);
    // The smaller number wins: rowCount 5 with 3 elements gives 3 groups, rowCount 2 with 3
    // elements gives the first 2.
    const int present = std::min<int>(record.rowCount, groups.nodeCount());
    for (int i = 0; i < present; ++i) {
        record.groups.push_back(parseImGroup(groups.get(), i));
    }
    return present > 0;
}
