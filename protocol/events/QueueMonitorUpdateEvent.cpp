/*
 * Reads a queue update into the group, its time, the order of its sessions and three lists of
 * calls: added, updated and removed. The parser walks the document with XPath, and readQueueCall
 * turns each call element into a QueueCall. The three callbacks then keep all of it, its queue
 * data or only its session id. An empty group id or a call without a session id makes the parse
 * fail.
 */
#include "protocol/events/QueueMonitorUpdateEvent.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

bool QueueMonitorUpdateEvent::parse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    xmlXPathContextPtr context = document.xpathContext();
    // The path begins with "//", so the element is found at any depth.
    m_params.groupId = firstNodeContent("//groupId", context).toString();
    if (m_params.groupId.empty()) {
        return false;
    }
    m_params.currentBoxTime = parseInt64Atoi(firstNodeContent("//currentBoxTime", context).toString());
    m_params.sessionsOrder = allNodeTexts("//sessionsOrder/call/sessionId", context);
    // The lists are read in this order, and && skips the remaining ones once one gives false.
    // Calls stored before that stay in m_params, so its lists may be partly filled after a failed
    // parse.
    return forEachNode("//updateData/addedCalls/call", context, [this](xmlNodePtr call) { return addCall(call); }) &&
           forEachNode("//updateData/updatedCalls/call", context,
                       [this](xmlNodePtr call) { return updateCall(call); }) &&
           forEachNode("//updateData/removedCalls/call", context, [this](xmlNodePtr call) { return removeCall(call); });
}

bool QueueMonitorUpdateEvent::addCall(const xmlNode* call)
{
    QueueCall read = readQueueCall(call);
    if (read.sessionId.empty()) {
        return false;
    }
    m_params.addedCalls.push_back(std::move(read));
    return true;
}

bool QueueMonitorUpdateEvent::updateCall(const xmlNode* call)
{
    // The whole call is read, although only its QueueCallUpdate part is stored, so that one reader
    // serves all three lists.
    QueueCall read = readQueueCall(call);
    if (read.sessionId.empty()) {
        return false;
    }
    // An update carries the queue data only.
    m_params.updatedCalls.push_back(std::move(static_cast<QueueCallUpdate&>(read)));
    return true;
}

bool QueueMonitorUpdateEvent::removeCall(const xmlNode* call)
{
    QueueCall read = readQueueCall(call);
    if (read.sessionId.empty()) {
        return false;
    }
    // The id is moved out only after the test for empty, as a moved-from string has no reliable
    // content.
    m_params.removedCalls.push_back(std::move(read.sessionId));
    return true;
}

// A null call gives a QueueCall with its defaults, which the callbacks reject for its empty
// sessionId. Elements may come in any order, unknown ones are ignored, and of a repeated one the
// last counts.
QueueCall readQueueCall(const xmlNode* call)
{
    QueueCall read;
    for (const xmlNode* child = call ? call->children : nullptr; child; child = child->next) {
        // Line breaks and indentation between elements are text nodes in libxml2 and are passed
        // over here.
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const XmlContent content(child);
        if (isElementNamed(child, "sessionId")) {
            read.sessionId = content.toString();
        } else if (isElementNamed(child, "callPriority")) {
            read.callPriority = parseIntAtoi(content.toString());
        } else if (isElementNamed(child, "isQcb")) {
            // Only the exact text "true" sets the flag; "True" and "1" give false.
            read.isQcb = content.toString() == "true";
        } else if (isElementNamed(child, "assignedUser")) {
            read.assignedUser = content.toString();
        } else if (isElementNamed(child, "mediaType")) {
            read.mediaType = content.toString();
        } else if (isElementNamed(child, "startTime")) {
            read.startTime = parseInt64Atoi(content.toString());
        } else if (isElementNamed(child, "callerPhone")) {
            read.callerPhone = content.toString();
        } else if (isElementNamed(child, "callerDisplay")) {
            read.callerDisplay = content.toString();
        }
    }
    return read;
}
