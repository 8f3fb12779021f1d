#include "protocol/events/StatusMessageEvent.h"

#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathContextHolder.h"
#include "protocol/events/ProtocolEnumerations.h"

bool StatusMessageEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder holder(doc);
    if (!holder) {
        return true;
    }
    xmlXPathContextPtr context = holder.get();
    m_params.from = xpathAttribute("/presence", "from", context);
    m_params.own = m_params.from == "0";
    m_params.status = xpathAttribute("/presence", "status", context);
    m_params.agentStatus = xpathAttribute("/presence", "agentStatus", context);
    m_params.velkStatus = userStatusMask(xpathAttribute("/presence", "velkStatus", context));
    m_params.clients = clientKindMask(xpathAttribute("/presence", "clients", context));
    m_params.presenceNote = xpathValue("/presence/presenceNote", context);
    return true;
}
