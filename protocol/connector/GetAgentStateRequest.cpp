/*
 * Writes the GetAgentState request and reads its answer into the GetAgentStateResponse that the
 * constructor hands to Request. Parsing takes the ready state and presence first, then the role
 * rows; what was read before a false return stays in the answer.
 */
#include "protocol/connector/GetAgentStateRequest.h"

#include "protocol/events/AgentRecordReaders.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>

namespace {
std::wstring wide(const wchar_t* text)
{
    // Building a std::wstring from a null pointer is undefined, so null becomes empty text here.
    return text ? std::wstring(text) : std::wstring();
}
} // namespace

GetAgentStateRequest::GetAgentStateRequest(const wchar_t* device_, const wchar_t* group_)
    : Request(std::make_unique<GetAgentStateResponse>())
    , device(wide(device_))
    , group(wide(group_))
{}

GetAgentStateRequest::~GetAgentStateRequest() = default;

std::string GetAgentStateRequest::toXml()
{
    std::string xml = kXmlDeclaration;
    xml += "<GetAgentState xmlns=\"";
    xml += kEcma323Namespace;
    xml += "\"><device>" + escapeXmlWide(device) + "</device>";
    // An empty group leaves the element out instead of sending it empty.
    if (!group.empty())
        xml += "<group>" + escapeXmlWide(group) + "</group>";
    xml += "</GetAgentState>";
    return xml;
}

bool GetAgentStateRequest::parseResponse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document)
        return false;
    GetAgentStateResponse& answer = *getAgentStateResponse();
    // A missing readyState or presence alone does not fail the answer: result becomes true again
    // once the role rows are found.
    bool result = true;

    const std::string ready = xpathValue("/GetAgentStateResponse/readyState", document.xpathContext());
    if (ready.empty())
        result = false;
    else
        answer.readyState = (ready == "true");

    const std::string presence = xpathValue("/GetAgentStateResponse/presence", document.xpathContext());
    if (presence.empty())
        result = false;
    else
        answer.presence = presence;

    const std::string rowCount =
        xpathAttribute("/GetAgentStateResponse/agentStateList", "rowCount", document.xpathContext());
    if (rowCount.empty())
        return false;

    XPathObjectHolder rows("/GetAgentStateResponse/agentStateList/agentStateEntry", document.context());
    if (rows) {
        // The count comes from the server: never read past the rows present.
        const int count = std::min(parseIntAtoi(rowCount), rows.nodeCount());
        // With a rowCount of 5 and three entries present, three are read; a count of zero or below
        // reads none.
        for (int i = 0; i < count; ++i)
            answer.roles.push_back(parseAgentRoleEntry(rows.get(), i));
        result = true;
    }
    return result;
}

GetAgentStateResponse* GetAgentStateRequest::getAgentStateResponse() const
{
    // The cast gives null for another response type; parseResponse dereferences it unchecked,
    // relying on the type the constructor stored.
    return dynamic_cast<GetAgentStateResponse*>(response.get());
}
