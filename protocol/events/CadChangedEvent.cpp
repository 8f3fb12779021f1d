/*
 * Builds the root path from the stem and reads id and type through the field table.
 */
#include "protocol/events/CadChangedEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlHelpers.h"

const CadChangedEvent::Field CadChangedEvent::fields[] = {
    {"id", readText<&CadChangedParams::id>}, {"type", readConverted<&CadChangedParams::kind, changeKindFromString>}};

CadChangedEvent::CadChangedEvent(const std::string& name)
    : RecordEvent(eventRootPath(name, true), fields)
{
    m_params.name = name;
}

bool CadChangedEvent::finish(bool)
{
    // Ignores the incoming result: only a recognised type, one with a kind other than 0, makes the
    // event succeed.
    return m_params.kind != 0;
}
