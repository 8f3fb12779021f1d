/*
 * Turns an activity document into ImGroupActivity: parse checks the root's attributes in turn,
 * then calls readActivityRequest for the one type that carries a request. Each failure returns at
 * once, so the record may be partly filled after false and is complete only after true.
 */
#include "protocol/events/ImGroupActivityEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

namespace {

constexpr int32_t kRequestActivity = 7;
constexpr int32_t kSimulcastStreamAction = 6;

} // namespace

bool ImGroupActivityEvent::parse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    xmlXPathContextPtr context = document.xpathContext();
    const std::string root = eventRootPath("ImGroupActivity", false);
    static constexpr struct
    {
        const char* attribute;
        std::string ImGroupActivity::*field;
    } texts[] = {{"groupId", &ImGroupActivity::groupId},
                 {"userId", &ImGroupActivity::userId},
                 // Not mapped, yet required.
                 {"userType", &ImGroupActivity::userType}};
    for (const auto& text : texts) {
        m_params.*text.field = xpathAttribute(root.c_str(), text.attribute, context);
        if ((m_params.*text.field).empty()) {
            return false;
        }
    }
    const auto type = groupActivityTypeFromString(xpathAttribute(root.c_str(), "type", context));
    if (!type) {
        return false;
    }
    m_params.type = *type;
    // For other types the request is neither looked for nor assigned, so a data element beside
    // them has no effect on the result.
    if (m_params.type == kRequestActivity) {
        m_params.request = readActivityRequest(context);
        if (!m_params.request) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<ImGroupActivityRequest> readActivityRequest(xmlXPathContextPtr context)
{
    // A descendant path: the element counts at any depth.
    const std::string data = "//ImGroupActivityEvent/data";
    const auto action = groupActivityActionFromString(xpathValueOrEmpty(data + "/action", context));
    if (!action) {
        return nullptr;
    }
    std::string remoteUserId = xpathValueOrEmpty(data + "/remoteUserId", context);
    if (remoteUserId.empty()) {
        return nullptr;
    }
    // The object stays local until the last check has passed, so the caller gets a complete
    // request or null.
    auto request = std::make_shared<ImGroupActivityRequest>();
    request->action = *action;
    request->remoteUserId = std::move(remoteUserId);
    // The branches exclude each other: action 6 needs a valid streamRes and leaves confId at its
    // start value, while another action needs a non-empty confId and leaves streamRes untouched.
    if (*action == kSimulcastStreamAction) {
        const auto resolution = streamResolutionFromString(xpathValueOrEmpty(data + "/streamRes", context));
        if (!resolution) {
            return nullptr;
        }
        request->streamRes = *resolution;
    } else {
        std::string confId = xpathValueOrEmpty(data + "/confId", context);
        if (confId.empty()) {
            return nullptr;
        }
        request->confId = std::move(confId);
    }
    return request;
}
