/*
 * Parses a changed call-handling rule by selecting chrInfo, passing its first node to readChr and
 * storing the result if it passes the checks.
 */
#include "protocol/events/ChrChangedEvent.h"

#include "protocol/events/CallHandlingRule.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <boost/pointer_cast.hpp>

bool ChrChangedEvent::parse(const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    // The document must outlive chrInfo, which points into its tree.
    const XPathObjectHolder result("/ChrChanged/chrInfo", document.context());
    const xmlNode* chrInfo = result.node(0);
    if (!chrInfo) {
        return false;
    }
    const ChrPtr rule = boost::dynamic_pointer_cast<Chr>(readChr(chrInfo));
    // The server marks a rule it does not want shown with number -10.
    if (!rule || rule->number == -10) {
        return false;
    }
    m_params.rule = rule;
    return true;
}
