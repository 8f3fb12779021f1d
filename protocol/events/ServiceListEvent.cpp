/*
 * Turns a service-list document into ServiceInfo rows. The event's parse() hands its own record to
 * readServiceList(), which checks the document and its row count and then has readServiceInfo()
 * convert one row at a time. Rows are appended, so parsing twice with one event object adds to the
 * earlier rows.
 */
#include "protocol/events/ServiceListEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>
#include <cstring>

bool ServiceListEvent::parse(const std::string& xml)
{
    return readServiceList(xml, m_params);
}

bool readServiceList(const std::string& xml, ServiceListParams& services)
{
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    const std::string rowCount =
        xpathAttribute(eventRootPath("ServiceList", false).c_str(), "rowCount", document.xpathContext());
    if (rowCount.empty()) {
        return false;
    }
    // Declared after the document on purpose of lifetime: the node set points into the document's
    // tree and must be released first.
    const XPathObjectHolder rows(eventPath("ServiceList", "Service"), document.context());
    // A list without rows is still a valid answer, so this succeeds and appends nothing.
    if (!rows) {
        return true;
    }
    // The count is the server's word, not a size: only rows present are read.
    const int32_t count = parseIntAtoi(rowCount);
    if (count != rows.nodeCount()) {
        LogLine(1) << "ServiceListEvent rowCount=" << rowCount << " rows=" << rows.nodeCount();
    }
    // A rowCount of 5 with 3 rows reads 3, and a rowCount of 2 with 3 rows reads 2. A negative
    // count skips the loop.
    const int present = std::min<int>(count, rows.nodeCount());
    for (int i = 0; i < present; ++i) {
        services.push_back(readServiceInfo(rows.get(), i));
    }
    return true;
}

ServiceInfo readServiceInfo(xmlXPathObjectPtr nodes, int index)
{
    ServiceInfo info;
    if (!nodes || xmlXPathNodeSetIsEmpty(nodes->nodesetval) || index < 0 || index >= nodes->nodesetval->nodeNr) {
        return info;
    }
    const xmlNode* row = nodes->nodesetval->nodeTab[index];
    info.type = changeKindFromString(nodeAttribute(row, "type"));
    for (const xmlNode* child = row->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(child->name);
        auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
        // Stays null for canChat, which is a flag, and for unknown elements, so neither is copied
        // as text below. When an element is repeated, the last one wins.
        std::string* text = nullptr;
        if (is("serviceId")) {
            text = &info.serviceId;
        } else if (is("serviceDid")) {
            text = &info.serviceDid;
        } else if (is("serviceName")) {
            text = &info.serviceName;
        } else if (is("serviceType")) {
            text = &info.serviceType;
        } else if (is("extension")) {
            text = &info.extension;
        } else if (is("homeSystem")) {
            text = &info.homeSystem;
        } else if (is("status")) {
            text = &info.status;
        } else if (is("canChat")) {
            info.canChat = nodeText(child) == "true";
        }
        if (text) {
            *text = nodeText(child);
        }
    }
    return info;
}
