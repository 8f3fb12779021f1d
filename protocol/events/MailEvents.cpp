/*
 * Fills the records of the voicemail events from their XML. Each event is a table of paths and
 * readers given to its base class together with the root path; "@" rows take root attributes and
 * the others child elements. MailSendEvent goes further: its parse also calls readUnsentMails,
 * which parses the text again and collects a list that the table does not cover.
 */
#include "protocol/events/MailEvents.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

namespace {

// Exactly "Y"; "y", "yes" and absence are false.
bool isYes(const std::string& text)
{
    return text == "Y";
}

} // namespace

// Root attributes come first: they are read before the elements, as their
// log lines show.

const MailIncomingReadyEvent::Field MailIncomingReadyEvent::fields[] = {
    {"@from", readText<&_MailIncomingReadyParams::from>},
    {"@fromName", readText<&_MailIncomingReadyParams::fromName>},
    {"@callerName", readText<&_MailIncomingReadyParams::callerName>},
    {"@ownerId", readText<&_MailIncomingReadyParams::ownerId>},
    {"@private", readConverted<&_MailIncomingReadyParams::isPrivate, isYes>},
    {"@urgent", readConverted<&_MailIncomingReadyParams::urgent, isYes>},
    {"@ownerType", readConverted<&_MailIncomingReadyParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_MailIncomingReadyParams::monitorCrossRefID>},
    {"mailId", readText<&_MailIncomingReadyParams::mailId>},
    {"mediaType", readConverted<&_MailIncomingReadyParams::mediaType, mediaKindFromString>},
    {"received", readText<&_MailIncomingReadyParams::received>},
    {"duration", readText<&_MailIncomingReadyParams::duration>},
    {"fileFormat", readText<&_MailIncomingReadyParams::fileFormat>},
    {"note", readConverted<&_MailIncomingReadyParams::note, fromUtf8>},
    {"read", readFlag<&_MailIncomingReadyParams::read>},
    {"transcription", readFlag<&_MailIncomingReadyParams::transcription>}};

// The format is set here because _MailIncomingReadyParams itself starts with an empty fileFormat.
MailIncomingReadyEvent::MailIncomingReadyEvent()
    : RecordEvent("/MailIncomingReadyEvent/", fields)
{
    // What an absent or empty element leaves, and what text that is no XML gives.
    m_params.fileFormat = "wav";
}

// The note and its author are wide strings in the record, so they pass through fromUtf8, while the
// ids stay as the UTF-8 text received.
const MailUpdateEvent::Field MailUpdateEvent::fields[] = {
    {"@ownerId", readText<&_MailUpdateParams::ownerId>},
    {"@ownerType", readConverted<&_MailUpdateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_MailUpdateParams::monitorCrossRefID>},
    {"mailId", readText<&_MailUpdateParams::mailId>},
    {"mediaType", readConverted<&_MailUpdateParams::mediaType, mediaKindFromString>},
    {"note", readConverted<&_MailUpdateParams::note, fromUtf8>},
    {"noteMadeBy", readConverted<&_MailUpdateParams::noteMadeBy, fromUtf8>},
    {"noteTS", readNumber<&_MailUpdateParams::noteTS>},
    {"read", readFlag<&_MailUpdateParams::read>}};

MailUpdateEvent::MailUpdateEvent()
    : RecordEvent("/MailIncomingUpdateEvent/", fields)
{}

// These five rows cover every field of MailParams; a field added there needs a row here and in the
// transcription table to be filled.
const MailDeleteEvent::Field MailDeleteEvent::fields[] = {
    {"@ownerId", readText<&MailParams::ownerId>},
    {"@ownerType", readConverted<&MailParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&MailParams::monitorCrossRefID>},
    {"mailId", readText<&MailParams::mailId>},
    {"mediaType", readConverted<&MailParams::mediaType, mediaKindFromString>}};

MailDeleteEvent::MailDeleteEvent()
    : MailEvent("/MailIncomingDeleteEvent/", fields)
{}

// The last row points into MailTranscriptionParams, the others into its MailParams base. Slots get
// a pointer to the base, so they must cast down to reach the transcription.
const MailTranscriptionReadyEvent::Field MailTranscriptionReadyEvent::fields[] = {
    {"@ownerId", readText<&MailParams::ownerId>},
    {"@ownerType", readConverted<&MailParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&MailParams::monitorCrossRefID>},
    {"mailId", readText<&MailParams::mailId>},
    {"mediaType", readConverted<&MailParams::mediaType, mediaKindFromString>},
    {"transcription", readText<&MailTranscriptionParams::transcription>}};

MailTranscriptionReadyEvent::MailTranscriptionReadyEvent()
    : MailEvent("/MailTranscriptionReadyEvent/", fields)
{}

// No mail id is read, as the record describes the box and its owner.
const MailboxUpToDateEvent::Field MailboxUpToDateEvent::fields[] = {
    {"@ownerId", readText<&_MailboxUpToDateParams::ownerId>},
    {"@ownerType", readConverted<&_MailboxUpToDateParams::ownerType, ownerTypeFromString>},
    {"monitorCrossRefID", readText<&_MailboxUpToDateParams::monitorCrossRefID>}};

MailboxUpToDateEvent::MailboxUpToDateEvent()
    : RecordEvent("/MailboxUpToDateEvent/", fields)
{}

// The owner's type uses the same word map as in the other events, although it comes from an
// element here.
const MailboxNodeChanged::Field MailboxNodeChanged::fields[] = {
    {"ownerId", readText<&_MailboxNodeChanged::ownerId>},
    {"ownerType", readConverted<&_MailboxNodeChanged::ownerType, ownerTypeFromString>},
    {"switchTimeoutSec", readConverted<&_MailboxNodeChanged::switchTimeoutSec, RecordText::number>}};

MailboxNodeChanged::MailboxNodeChanged()
    : RecordEvent("/MailboxNodeChanged/", fields)
{}

const MailSendEvent::Field MailSendEvent::fields[] = {{"mailId", readText<&_MailSendParams::mailId>},
                                                      {"overallRes", readText<&_MailSendParams::overallRes>}};

MailSendEvent::MailSendEvent()
    : RecordEvent("/MailSendEvent/", fields)
{}

// The result is that of the base parse alone; an empty or filled unsent list does not change it.
bool MailSendEvent::parse(const std::string& xml)
{
    const bool ok = RecordEvent::parse(xml);
    // A second parse of the same text for the list, as the list reader stands
    // on its own.
    m_params.unsent = readUnsentMails(xml);
    // The list was assigned, not appended to, so parsing again with the same object does not pile
    // up entries from the earlier text.
    return ok;
}

std::vector<UnsentMailEntry> readUnsentMails(const std::string& xml)
{
    std::vector<UnsentMailEntry> unsent;
    // Declared before the XPath result, so it is destroyed after it: the nodes found belong to
    // this document. The returned entries hold their own strings and outlive both.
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
        // Entries are neither merged nor filtered: two elements with the same "mailId" give two
        // entries, each with its own "res".
        unsent.push_back({nodeAttribute(node, "mailId"), nodeAttribute(node, "res")});
    }
    return unsent;
}
