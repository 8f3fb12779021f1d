/*
 * Reads the wanted log size and the log groups into one record. The size is a plain number field,
 * while the groups go through readGroups(), which adapts readLogGroups() to the field table.
 */
#include "protocol/events/UpdateLogEvent.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

namespace {

bool readGroups(_UpdateLogParams& record, const char* path, xmlXPathContextPtr context)
{
    const XPathObjectHolder groups(path, context);
    record.groups = readLogGroups(groups.get());
    // A "groups" element without one usable child counts as not read, the same as a missing one.
    return !record.groups.empty();
}

} // namespace

const UpdateLogEvent::Field UpdateLogEvent::fields[] = {
    {"logSizeMb", readNumber<&_UpdateLogParams::logSizeMb>},
    {"groups", readGroups},
};

UpdateLogEvent::UpdateLogEvent()
    : RecordEvent("/UpdateLogEvent/", fields, Order::Listed)
{}

std::vector<LogGroup> readLogGroups(xmlXPathObjectPtr groups)
{
    std::vector<LogGroup> list;
    if (!groups || xmlXPathNodeSetIsEmpty(groups->nodesetval)) {
        return list;
    }
    // The child's element name is not looked at; character data is no group.
    for (const xmlNode* child = groups->nodesetval->nodeTab[0]->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        std::wstring name = fromUtf8(nodeAttribute(child, "name"));
        const std::string level = nodeAttribute(child, "level");
        // Both texts must be present, but a level of "0" is kept because only the empty text is
        // rejected. The name is moved from here, so it must not be used afterwards.
        if (!name.empty() && !level.empty()) {
            list.push_back(LogGroup{std::move(name), parseIntAtoi(level)});
        }
    }
    return list;
}
