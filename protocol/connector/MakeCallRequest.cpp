/*
 * Builds the make-call message and reads the identifiers of the new call from the answer. The
 * constructor copies the caller's texts, toXml writes them escaped, and parseResponse fills the
 * MakeCallResponse that the request owns.
 */
#include "protocol/connector/MakeCallRequest.h"

#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

namespace {
std::wstring wide(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}
} // namespace

MakeCallRequest::MakeCallRequest(const wchar_t* callingDevice_, const wchar_t* calledDirectoryNumber_,
                                 const wchar_t* group_, const wchar_t* callerID_, const wchar_t* callerName_)
    : Request(std::make_unique<MakeCallResponse>())
    , callingDevice(wide(callingDevice_))
    , calledDirectoryNumber(wide(calledDirectoryNumber_))
    , group(wide(group_))
    , callerID(wide(callerID_))
    , callerName(wide(callerName_))
{}

MakeCallRequest::~MakeCallRequest() = default;

std::string MakeCallRequest::toXml()
{
    std::string xml = kXmlDeclaration;
    xml += "<MakeCall xmlns=\"";
    xml += kEcma323Namespace;
    xml += "\">";
    // An empty calling device still gets its element, marked with typeOfNumber. An empty group is
    // left out altogether, whereas callerID and callerName are written even when empty.
    if (!callingDevice.empty())
        xml += "<callingDevice>" + escapeXmlWide(callingDevice) + "</callingDevice>";
    else
        xml += "<callingDevice typeOfNumber=\"deviceID\"></callingDevice>";
    xml += "<calledDirectoryNumber>" + escapeXmlWide(calledDirectoryNumber) + "</calledDirectoryNumber>";
    if (!group.empty())
        xml += "<group>" + escapeXmlWide(group) + "</group>";
    xml += "<callerID>" + escapeXmlWide(callerID) + "</callerID>";
    xml += "<callerName>" + escapeXmlWide(callerName) + "</callerName></MakeCall>";
    return xml;
}

bool MakeCallRequest::parseResponse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document)
        return false;
    MakeCallResponse& answer = *getMakeCallResponse();
    answer.callID = xpathValue("/MakeCallResponse/callingDevice/callID", document.xpathContext());
    answer.deviceID = xpathValue("/MakeCallResponse/callingDevice/deviceID", document.xpathContext());
    answer.calledDevice = xpathValue("/MakeCallResponse/calledDevice", document.xpathContext());
    // The fields are filled before this test, so after false the answer may hold some of them. A
    // reply with callID and deviceID but an empty calledDevice is one such case.
    return !answer.callID.empty() && !answer.deviceID.empty() && !answer.calledDevice.empty();
}

MakeCallResponse* MakeCallRequest::getMakeCallResponse() const
{
    return dynamic_cast<MakeCallResponse*>(response.get());
}
