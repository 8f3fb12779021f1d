#include "protocol/events/MailSendEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

const MailSendEvent::Field MailSendEvent::fields[] = {{"mailId", readText<&_MailSendParams::mailId>},
                                                      {"overallRes", readText<&_MailSendParams::overallRes>}};

MailSendEvent::MailSendEvent()
    : RecordEvent("/MailSendEvent/", fields)
{}

bool MailSendEvent::parse(const std::string& xml)
{
    const bool ok = RecordEvent::parse(xml);
    // A second parse of the same text for the list, as the list reader stands
    // on its own.
    m_params.unsent = readUnsentMails(xml);
    return ok;
}

std::vector<UnsentMailEntry> readUnsentMails(const std::string& xml)
{
    std::vector<UnsentMailEntry> unsent;
    const XmlDocument document(xml);
    if (!document) {
        return unsent;
    }
    const XPathObjectHolder nodes("/MailSendEvent/unsent", document.context());
    for (int i = 0; i < nodes.nodeCount(); ++i) {
        const xmlNode* node = nodes.node(i);
        if (node->type != XML_ELEMENT_NODE) {
            // The line support knows; unseen while the path selects only elements.
            LogLine(1) << "Can't find value is not node=/MailSendEvent/unsent";
            continue;
        }
        unsent.push_back({nodeAttribute(node, "mailId"), nodeAttribute(node, "res")});
    }
    return unsent;
}
