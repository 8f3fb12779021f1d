/*
 * Converts the first conf node of an XPath result into a ConfRecord. parseConfRecord starts from
 * the default values and passes each element child to readChild, which picks the field and its
 * conversion by tag name. Fields whose element is absent therefore keep their defaults, such as
 * "unknown" for the name or true for delOnOwnerLeave.
 */
#include "protocol/events/ConfRecord.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlHelpers.h"

#include <libxml/xpath.h>

#include <cstring>

namespace {

// Compares the whole content with "true", so another spelling counts as false. For delOnOwnerLeave
// this means that a present but different value turns the default true into false.
bool contentIsTrue(const xmlNode* node)
{
    return XmlContent(node).toString() == "true";
}

// Stores one child of a "conf" element; a name that repeats overwrites.
void readChild(const xmlNode* child, ConfRecord& record)
{
    const char* name = reinterpret_cast<const char*>(child->name);
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    if (is("confId")) {
        // The wide-string fields go through fromUtf8 because libxml2 holds its text as UTF-8; url
        // skips this step as its field is a narrow string.
        record.confId = fromUtf8(nodeText(child));
    } else if (is("owner")) {
        record.owner = fromUtf8(nodeText(child));
    } else if (is("name")) {
        record.name = fromUtf8(nodeText(child));
    } else if (is("accessId")) {
        record.accessId = fromUtf8(nodeText(child));
    } else if (is("imGroupId")) {
        record.imGroupId = fromUtf8(nodeText(child));
    } else if (is("description")) {
        record.description = fromUtf8(nodeText(child));
    } else if (is("type")) {
        record.type = conferenceKindFromString(nodeText(child));
    } else if (is("startDate")) {
        record.startDate = parseIntAtoi(nodeText(child));
    } else if (is("duration")) {
        record.duration = parseIntAtoi(nodeText(child));
    } else if (is("waitForOwner")) {
        record.waitForOwner = contentIsTrue(child);
    } else if (is("delOnOwnerLeave")) {
        record.delOnOwnerLeave = contentIsTrue(child);
    } else if (is("ws")) {
        // Exact match: "VelkMeeting" gives 1, and "velkmeeting" gives 0.
        record.ws = nodeText(child) == "VelkMeeting" ? 1 : 0;
    } else if (is("wsType")) {
        record.wsType = meetingTypeFromString(nodeText(child));
    } else if (is("url")) {
        record.url = nodeText(child);
    } else if (is("maxUsers")) {
        record.maxUsers = parseIntAtoi(nodeText(child));
    } else if (is("recurType")) {
        record.recurType = recurrenceFromString(nodeText(child));
    }
}

} // namespace

ConfRecord parseConfRecord(const xmlXPathObject* result)
{
    ConfRecord record;
    // Covers a missing result, a null node set and an empty one, so that nodeTab[0] below exists.
    if (!result || xmlXPathNodeSetIsEmpty(result->nodesetval)) {
        return record;
    }
    const xmlNode* conf = result->nodesetval->nodeTab[0];
    if (!conf || conf->type != XML_ELEMENT_NODE) {
        return record;
    }
    // Only element children: text, comments and the like between them are
    // not fields, however the document is indented.
    for (const xmlNode* child = conf->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && child->name) {
            readChild(child, record);
        }
    }
    return record;
}
