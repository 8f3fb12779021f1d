#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/ServiceEventParams.h"

#include <libxml/xpath.h>

#include <string>

// The service list and its changes ("ServiceListEvent").
class ServiceListEvent : public EventParser
{
public:
    using Params = ServiceListParams;

    // False for text that is no XML and for a root without "rowCount".
    bool parse(const std::string& xml) override;

    const ServiceListParams& params() const { return m_params; }

private:
    ServiceListParams m_params;
};

// Appends the rows of a service list to services: at most "rowCount" of them,
// never more than the "Service" elements present. False when the text is no
// XML or the root has no "rowCount".
bool readServiceList(const std::string& xml, ServiceListParams& services);
// The row at index of a "Service" node set; the defaults when there is none.
ServiceInfo readServiceInfo(xmlXPathObjectPtr nodes, int index);
