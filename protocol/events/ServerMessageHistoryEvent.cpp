/*
 * Reads one page of chat history: first the paging attributes of the root, then the messages below
 * it. Each message goes through parseImMessage() with its position in the node set, and the page
 * keeps them in that order.
 */
#include "protocol/events/ServerMessageHistoryEvent.h"

#include "protocol/events/ChatMessageReader.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>

ServerMessageHistoryEvent::ServerMessageHistoryEvent(bool newFormat)
    : m_newFormat(newFormat)
{}

bool ServerMessageHistoryEvent::parse(const std::string& xml)
{
    readDocument(xml, [this](xmlXPathContextPtr context) {
        const char* root = "/messageHistChunks";
        m_params.chunkSize = parseIntAtoi(xpathAttribute(root, "chunkSize", context));
        m_params.fromIndex = parseIntAtoi(xpathAttribute(root, "fromIndex", context));
        m_params.totalCount = parseIntAtoi(xpathAttribute(root, "totalCount", context));
        m_params.recipType = chatKindFromString(xpathAttribute(root, "recipType", context));
        m_params.recipId = xpathAttribute(root, "recipId", context);

        const XPathObjectHolder messages("/messageHistChunks/message", context);
        if (!messages)
            return;
        // The page holds the messages present, never more than chunkSize.
        const int count = std::min(m_params.chunkSize, messages.nodeCount());
        // With chunkSize 50 and 3 messages present, 3 are read; with chunkSize 2 only the first 2
        // are. A chunkSize of 0 or less reads none, though the attributes above are still
        // delivered.
        for (int i = 0; i < count; ++i) {
            ImMsgParams message;
            parseImMessage(message, messages.get(), i, true, m_newFormat);
            m_params.messages.push_back(std::move(message));
        }
    });
    return true;
}
