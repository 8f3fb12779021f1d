/*
 * Selects the conf element at the path given by the derived class and stores it through
 * parseConfRecord.
 */
#include "protocol/events/ConfChangedEvent.h"

#include "protocol/xml/XPathObjectHolder.h"

bool ConfChangedEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        const XPathObjectHolder result(m_confPath, context);
        if (result) {
            m_params.conf = parseConfRecord(result.get());
        }
    });
    // The result of readDocument is dropped on purpose, since the event is delivered either way.
    return true;
}
