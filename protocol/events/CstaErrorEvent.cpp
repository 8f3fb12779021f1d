/*
 * Reports a CSTA error as one operation text. beforeFields notes the first child that is not
 * operation, and finish uses that note when the operation field is empty.
 */
#include "protocol/events/CstaErrorEvent.h"

#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    // For "  a b " first is 2 and the last non-blank is 4, so 3 characters are kept: "a b".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

const CstaErrorEvent::Field CstaErrorEvent::fields[] = {{"operation", readText<&_ErrorParams::operation>}};

CstaErrorEvent::CstaErrorEvent()
    : RecordEvent("/CSTAErrorCode/", fields)
{}

void CstaErrorEvent::beforeFields(xmlXPathContextPtr context)
{
    XPathObjectHolder categories("/CSTAErrorCode/*[not(self::operation)]", context);
    const xmlNode* category = categories.node(0);
    if (category && category->type == XML_ELEMENT_NODE && category->name) {
        // A child <x> with the text " y " becomes "x: y".
        m_otherCategory =
            reinterpret_cast<const char*>(category->name) + std::string(": ") + trimmed(nodeText(category));
    }
}

bool CstaErrorEvent::finish(bool ok)
{
    // Runs on the filled record, so a non-empty operation wins over the noted category.
    if (m_params.operation.empty()) {
        m_params.operation = m_otherCategory;
    }
    return ok;
}
