/*
 * Turns an emergency call frame into an EmergencyCall record with its list of users. The users are
 * collected in beforeFields, because a repeated element does not fit the field table, which fills
 * one member per row. The table then supplies the single texts.
 */
#include "protocol/events/EmergencyCallEvent.h"

#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

namespace {

// No "success" at all counts as succeeded; otherwise exactly "true".
bool succeeded(const std::string& text)
{
    return text.empty() || text == "true";
}

// The cause is read only for a call that failed.
bool readFailureCause(EmergencyCall& record, const char* path, xmlXPathContextPtr context)
{
    // Depends on the "/success" row standing before "/failureCause" in the table: record.success
    // must already hold the value from the document here.
    if (record.success) {
        return false;
    }
    record.failureCause = xpathValue(path, context);
    return !record.failureCause.empty();
}

} // namespace

// Under the root "/" each path becomes "//name".
const EmergencyCallEvent::Field EmergencyCallEvent::fields[] = {
    {"/locationName", readText<&EmergencyCall::locationName>},
    {"/deviceID", readText<&EmergencyCall::deviceID>},
    {"/startTime", readText<&EmergencyCall::startTime>},
    {"/success", readConverted<&EmergencyCall::success, succeeded>},
    {"/failureCause", readFailureCause},
};

EmergencyCallEvent::EmergencyCallEvent()
    : RecordEvent("/", fields, Order::Listed)
{}

void EmergencyCallEvent::beforeFields(xmlXPathContextPtr context)
{
    // Matches a "user" directly under a "users" element at any depth, in contrast to the single
    // texts, which need no particular parent.
    const XPathObjectHolder users("//users/user", context);
    for (int i = 0; i < users.nodeCount(); ++i) {
        readUser(users.node(i));
    }
}

void EmergencyCallEvent::readUser(const xmlNode* user)
{
    EmergencyCallUser read;
    // Looks at direct children only. If "name" or "ext" is repeated, the last one wins.
    for (const xmlNode* child = user ? user->children : nullptr; child; child = child->next) {
        if (isElementNamed(child, "name")) {
            read.name = nodeText(child);
        } else if (isElementNamed(child, "ext")) {
            read.ext = nodeText(child);
        }
    }
    if (!read.name.empty() || !read.ext.empty()) {
        m_params.users.push_back(std::move(read));
    }
}
