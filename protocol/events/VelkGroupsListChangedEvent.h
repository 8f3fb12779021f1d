#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/EventParser.h"

#include <libxml/xpath.h>

#include <string>

// The phone system's groups and the id of the user's own group
// ("VELKGroupsListChangedEvent").
class VelkGroupsListChangedEvent : public EventParser
{
public:
    using Params = VelkGroupsListChangedParams;

    // Always true; text that is no XML delivers the defaults.
    bool parse(const std::string& xml) override;

    const VelkGroupsListChangedParams& params() const { return m_params; }

private:
    VelkGroupsListChangedParams m_params;
};

// The own group's id and the groups under rootPath: at most "rowCount" of
// them, never more than the "VELKGroup" elements present.
VelkGroupsListChangedParams readVelkGroups(xmlXPathContextPtr context, const std::string& rootPath);
// The group at index of nodes; the defaults when there is none.
VelkGroup readVelkGroup(xmlXPathObjectPtr nodes, int index);
