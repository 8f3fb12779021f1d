/*
 * Reads one chat message into the record, taking the root element from the history flag chosen at
 * construction. A document whose root is the other kind leaves the record as it was.
 */
#include "protocol/events/ServerMessageEvent.h"

#include "protocol/events/ChatMessageReader.h"
#include "protocol/xml/XPathObjectHolder.h"

ServerMessageEvent::ServerMessageEvent(bool history, bool newFormat)
    : m_history(history)
    , m_newFormat(newFormat)
{}

bool ServerMessageEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        const XPathObjectHolder message(m_history ? "/messageHist" : "/message", context);
        if (message)
            parseImMessage(m_params, message.get(), 0, m_history, m_newFormat);
    });
    return true;
}
