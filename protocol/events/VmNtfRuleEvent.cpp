#include "protocol/events/VmNtfRuleEvent.h"

#include "protocol/events/VmNtfRule.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathObjectHolder.h"

bool VmNtfRuleEvent::parse(const std::string& xml)
{
    // Delivered whatever happens, unlike ChrChanged: a null rule says the
    // text held none.
    const XmlDocument document(xml);
    if (!document) {
        return true;
    }
    const XPathObjectHolder result(m_rulePath, document.context());
    if (const xmlNode* rule = result.node(0)) {
        m_params.rule = readVmNtfRule(rule);
    }
    return true;
}
