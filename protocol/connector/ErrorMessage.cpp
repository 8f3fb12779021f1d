#include "protocol/connector/ErrorMessage.h"

#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"

namespace {
std::unique_ptr<CSTAGeneralResponse> errorAnswer()
{
    auto answer = std::make_unique<CSTAGeneralResponse>();
    answer->isError = true;
    return answer;
}
} // namespace

ErrorMessage::ErrorMessage()
    : ResponseParser(errorAnswer())
{}

ErrorMessage::~ErrorMessage() = default;

bool ErrorMessage::parseResponse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document)
        return true;
    // Only these two error categories are read; an answer of another ECMA-323
    // category (security, stateIncompatibility, ...) is not accepted here.
    const std::string privateCode = xpathValue("/CSTAErrorCode/privateErrorCode", document.xpathContext());
    const std::string operation = xpathValue("/CSTAErrorCode/operation", document.xpathContext());
    if (!privateCode.empty())
        response->errorText = privateCode;
    else if (!operation.empty())
        response->errorText = operation;
    return !privateCode.empty() || !operation.empty();
}
