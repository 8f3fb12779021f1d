/*
 * Turns a call log document into records, one per child element of the root. Attributes give the
 * missed flag and the direction, child elements fill the other fields by name, and a conference
 * entry gets its details from an XPath query relative to that entry. The list is built aside and
 * then replaces the stored one, so records of an earlier parse do not mix with new ones.
 */
#include "protocol/events/CallLogEvent.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <cstring>

namespace {

// The child must be an element, as its name is compared unchecked. Text fields only choose a
// target that is filled at the end; numeric fields are stored at once and leave the target null.
// Unknown names change nothing, and the last of repeated elements wins.
void readField(const xmlNode* child, LogRecord& record)
{
    const char* name = reinterpret_cast<const char*>(child->name);
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    std::string* text = nullptr;
    if (is("record_id")) {
        text = &record.record_id;
    } else if (is("cadTemplateID")) {
        text = &record.cadTemplateID;
    } else if (is("gcid")) {
        text = &record.gcid;
    } else if (is("connectTimestamp")) {
        text = &record.connectTimestamp;
    } else if (is("disconnectTimestamp")) {
        text = &record.disconnectTimestamp;
    } else if (is("callingPartyNo")) {
        text = &record.callingPartyNo;
    } else if (is("originalCalledPartyNo")) {
        text = &record.originalCalledPartyNo;
    } else if (is("firstName")) {
        text = &record.firstName;
    } else if (is("lastName")) {
        text = &record.lastName;
    } else if (is("callerName")) {
        text = &record.callerName;
    } else if (is("extension")) {
        text = &record.extension;
    } else if (is("serviceName")) {
        text = &record.serviceName;
    } else if (is("serviceExtension")) {
        text = &record.serviceExtension;
    } else if (is("remoteServiceName")) {
        text = &record.remoteServiceName;
    } else if (is("remoteServiceExtension")) {
        text = &record.remoteServiceExtension;
    } else if (is("callType")) {
        record.callType = parseIntAtoi(nodeText(child));
    } else if (is("legType")) {
        record.legType = parseIntAtoi(nodeText(child));
    } else if (is("selfLegType")) {
        record.selfLegType = parseIntAtoi(nodeText(child));
    } else if (is("monitorType")) {
        record.monitorType = parseIntAtoi(nodeText(child));
    } else if (is("callLogType")) {
        record.callLogType = nodeText(child) == "ConfCall" ? 1 : 0;
    }
    if (text) {
        *text = nodeText(child);
    }
}

LogRecord readEntry(xmlNode* entry, xmlXPathContextPtr context)
{
    LogRecord record;
    record.missed = nodeAttribute(entry, "missed") == "true";
    // Any value other than exactly "outgoing" counts as 1.
    record.direction = nodeAttribute(entry, "direction") == "outgoing" ? 2 : 1;
    for (const xmlNode* child = entry->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            readField(child, record);
        }
    }
    // This has to follow the loop, because callLogType comes from a child element that may stand
    // anywhere in the entry.
    if (record.callLogType == 1) {
        xmlNodePtr saved = context->node;
        // The relative path "conf" is resolved from the context's current node. The context is
        // shared by all entries, so the old node is put back right after the query.
        context->node = entry;
        XPathObjectHolder conf("conf", context);
        context->node = saved;
        if (conf) {
            record.conf = parseConfRecord(conf.get());
        }
    }
    return record;
}

} // namespace

bool CallLogEvent::parse(const std::string& xml)
{
    return readDocument(xml, [this](xmlXPathContextPtr context) {
        XPathObjectHolder list("/callloginfo", context);
        std::vector<LogRecord> records;
        if (xmlNode* root = list.node(0)) {
            // One record per element: the line breaks of an indented log are no entries.
            for (xmlNode* entry = root->children; entry; entry = entry->next) {
                if (entry->type == XML_ELEMENT_NODE) {
                    records.push_back(readEntry(entry, context));
                }
            }
        }
        // Without a "callloginfo" root this stores an empty list.
        m_records = std::move(records);
    });
}
