/*
 * Fills one chat message record from an XML node. parseImMessage resets the record, copies the
 * attributes of the message element, then lets the packet type choose which helper reads the child
 * elements. The helpers write into the same record, so their order matters: recipType must be
 * stored before readWeb runs, and a later context takes the place of an earlier one. Children that
 * the text, binary and conference readers do not find leave their fields at the defaults.
 */
#include "protocol/events/ChatMessageReader.h"

#include "protocol/events/ExtWebInfo.h"
#include "protocol/events/FileContext.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/WcInfo.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

namespace {

// In the old format the message element itself carries both the text and the timestamp, so it
// stands in for the text child.
void readText(ImMsgParams& params, xmlNodePtr message, bool newFormat)
{
    // Only an element: blanks before it are character data named "text" too.
    const xmlNodePtr text = newFormat ? findElementByName(message->children, "text") : message;
    if (!text)
        return;
    params.text = nodeText(text);
    params.timestamp = nodeAttribute(text, "timestamp");
}

void readFile(ImMsgParams& params, xmlNodePtr message)
{
    auto file = std::make_shared<FileContext>();
    file->parseNode(findElementByName(message->children, "file"));
    // Size and deletion flag are copied out before the move below, which leaves file null.
    params.size = file->contentSize;
    params.fileDeleted = file->deleted;
    params.context = std::move(file);
}

// A web context replaces a file context read before it.
void readWeb(ImMsgParams& params, xmlNodePtr message)
{
    std::shared_ptr<ExtWebInfo> web;
    const char* element = nullptr;
    // The chat kind selects both the context type and the element to read. For kinds other than 3
    // and 4 the function returns early, so a file context stored before stays in place.
    if (params.recipType == 3) {
        web = std::make_shared<WcInfo>();
        element = "webchat";
    } else if (params.recipType == 4) {
        web = std::make_shared<ExtWebInfo>();
        element = "extWeb";
    } else {
        return;
    }
    web->parseNode(findElementByName(message->children, element));
    params.context = std::move(web);
}

void readChildText(ImMsgParams& params, xmlNodePtr parent)
{
    if (const xmlNodePtr text = findElementByName(parent->children, "text"))
        params.text = nodeText(text);
}

// The timestamp comes from the binary element whatever the message format; newFormat plays no part
// here or in readConference.
void readBinary(ImMsgParams& params, xmlNodePtr message)
{
    const xmlNodePtr binary = findElementByName(message->children, "binary");
    if (!binary)
        return;
    params.timestamp = nodeAttribute(binary, "timestamp");
    params.state = messageStateFromString(nodeAttribute(binary, "contentState"));
    params.size = parseIntAtoi(nodeAttribute(binary, "contentSize"));
    readChildText(params, binary);
}

void readConference(ImMsgParams& params, xmlNodePtr message)
{
    const xmlNodePtr conference = findElementByName(message->children, "conference");
    if (!conference)
        return;
    params.timestamp = nodeAttribute(conference, "timestamp");
    params.finished = nodeAttribute(conference, "finished") == "true";
    readChildText(params, conference);
}

} // namespace

void parseImMessage(ImMsgParams& params, xmlXPathObjectPtr nodes, int index, bool history, bool newFormat)
{
    // Clears whatever a reused record held, before any early return. The history mark is set after
    // it so that even a message that cannot be read keeps the mark.
    params = ImMsgParams();
    params.history = history ? 1 : 0;
    if (!nodes || !nodes->nodesetval || index < 0 || index >= nodes->nodesetval->nodeNr)
        return;
    const xmlNodePtr message = nodes->nodesetval->nodeTab[index];
    if (!message || message->type != XML_ELEMENT_NODE)
        return;

    params.from = nodeAttribute(message, "from");
    params.name = nodeAttribute(message, "name");
    params.toRecipId = nodeAttribute(message, "toRecipId");
    params.groupId = nodeAttribute(message, "groupId");
    params.toRecipName = nodeAttribute(message, "toRecipName");
    params.msgId = nodeAttribute(message, "msgId");
    params.persistId = nodeAttribute(message, "persistId");
    params.did = nodeAttribute(message, "did");
    params.reqId = nodeAttribute(message, "reqId");
    // Delivered and seen unless the server says otherwise.
    params.delivered = nodeAttribute(message, "delivered") != "false";
    // A message cannot be seen without being delivered: delivered="false" with seen="true" gives
    // seen false.
    params.seen = params.delivered && nodeAttribute(message, "seen") != "false";
    params.edited = nodeAttribute(message, "edited") == "true";
    params.recipType = chatKindFromString(nodeAttribute(message, "recipType"));
    params.packetType = packetTypeFromString(nodeAttribute(message, "packetType"));

    switch (params.packetType) {
    case 0:
    case 2: // PTC_FILE
    case 5: // PTC_SYS
        readText(params, message, newFormat);
        // Type 2 takes its text first, then the file. If the chat kind is 3 or 4, readWeb then
        // replaces the context, while the size and deletion flag taken from the file remain.
        if (params.packetType == 2)
            readFile(params, message);
        readWeb(params, message);
        return;
    case 1: // PTC_BINARY
        readBinary(params, message);
        return;
    case 3: // PTC_CONF
        readConference(params, message);
        return;
    default: // PTC_WC: the attributes only
        return;
    }
}
