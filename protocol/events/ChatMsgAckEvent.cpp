/*
 * Reads a messageAck document in two stages. The lambda in parse first copies the attributes of
 * the root element into m_params, then calls readExtras, which uses the state code to decide what
 * else to read. Some states attach a context object that parses its own part of the document
 * through parseAck; others fill plain fields from a child element.
 */
#include "protocol/events/ChatMsgAckEvent.h"

#include "protocol/events/EditedImContext.h"
#include "protocol/events/ExtWebInfo.h"
#include "protocol/events/FileDownloadReadyContext.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/WcInfo.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

namespace {

const char* const kRoot = "/messageAck";

} // namespace

bool ChatMsgAckEvent::parse(const std::string& xml)
{
    // The result of readDocument is passed straight on, so a document that fails there makes parse
    // fail too.
    return readDocument(xml, [this](xmlXPathContextPtr context) {
        m_params.state = messageStateFromString(xpathAttribute(kRoot, "code", context));
        m_params.msgId = xpathAttribute(kRoot, "msgId", context);
        m_params.persistId = xpathAttribute(kRoot, "persistId", context);
        m_params.toRecipId = xpathAttribute(kRoot, "userId", context);
        m_params.from = xpathAttribute(kRoot, "from", context);
        m_params.name = xpathAttribute(kRoot, "name", context);
        m_params.groupId = xpathAttribute(kRoot, "groupId", context);
        m_params.recipType = chatKindFromString(xpathAttribute(kRoot, "ackType", context));
        m_params.packetType = packetTypeFromString(xpathAttribute(kRoot, "packetType", context));
        m_params.timestamp = xpathAttribute(kRoot, "timestamp", context);
        // Must come last: it switches on state, and readWebContext depends on recipType, both
        // stored above.
        readExtras(context);
    });
}

// Chat kinds 3 and 4 get a context object of their own type. For other kinds none is created here,
// and the null test then skips parseAck.
void ChatMsgAckEvent::readWebContext(xmlXPathContextPtr context)
{
    if (m_params.recipType == 3)
        m_params.context = std::make_shared<WcInfo>();
    else if (m_params.recipType == 4)
        m_params.context = std::make_shared<ExtWebInfo>();
    if (m_params.context)
        m_params.context->parseAck(context);
}

void ChatMsgAckEvent::readExtras(xmlXPathContextPtr context)
{
    switch (m_params.state) {
    case 2:  // IMS_DELIVERED
    case 4:  // IMS_SEEN
    case 6:  // IMS_CHAT_MSGS_DELETED
    case 17: // IMS_WC_REQUEST .. IMS_WC_INTERRUPTED
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        readWebContext(context);
        break;
    case 8: // IMS_TYPING
        // Only "true" counts as typing; another value gives false. The web context is read as
        // well, because typing can happen in a chat of kind 3 or 4.
        m_params.typing = xpathAttribute("/messageAck/typing", "actionStart", context) == "true";
        readWebContext(context);
        break;
    case 5: // IMS_EDITED
        m_params.context = std::make_shared<EditedImContext>();
        m_params.context->parseAck(context);
        break;
    case 7: // IMS_FILE_DOWNLOAD
        m_params.context = std::make_shared<FileDownloadReadyContext>();
        m_params.context->parseAck(context);
        break;
    // Contexts play no part in the two binary states: their values go directly into m_params, with
    // the sizes converted by parseIntAtoi.
    case 9: // IMS_BIN_REQUEST
        m_params.docName = xpathAttribute("/messageAck/binRequest", "docName", context);
        m_params.size = parseIntAtoi(xpathAttribute("/messageAck/binRequest", "contentSize", context));
        break;
    case 14: // IMS_BIN_UPL_PRG
        m_params.uploadedSize = parseIntAtoi(xpathAttribute("/messageAck/binUplProgress", "uploadedSize", context));
        m_params.totalSize = parseIntAtoi(xpathAttribute("/messageAck/binUplProgress", "totalSize", context));
        break;
    // For the remaining states the root attributes are all that is read.
    default:
        break;
    }
}
