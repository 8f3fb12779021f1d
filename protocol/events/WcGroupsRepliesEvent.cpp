/*
 * Replaces the stored replies with what the shared reader finds through the document's XPath
 * context.
 */
#include "protocol/events/WcGroupsRepliesEvent.h"

#include "protocol/events/ChatGroupReaders.h"

bool WcGroupsRepliesEvent::parse(const std::string& xml)
{
    readDocument(
        xml, [this](xmlXPathContextPtr context) { m_params = parseWcGroupReplies(context, "WcGroupsRepliesEvent"); });
    return true;
}
