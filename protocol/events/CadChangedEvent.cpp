#include "protocol/events/CadChangedEvent.h"

#include "protocol/connector/XmlHelpers.h"
#include "protocol/events/ProtocolEnumerations.h"

CadChangedEvent::CadChangedEvent(const std::string& name)
{
    m_params.name = name;
}

bool CadChangedEvent::parse(const std::string& xml)
{
    std::string type;
    readFieldTable(xml, eventRootPath(m_params.name, true), {{"id", &m_params.id}, {"type", &type}});
    m_params.kind = changeKindFromString(type);
    return m_params.kind != 0;
}
