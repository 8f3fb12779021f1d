#include "protocol/events/MailIncomingReadyEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/XmlHelpers.h"

#include <string>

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

MailIncomingReadyEvent::MailIncomingReadyEvent()
    : RecordEvent("/MailIncomingReadyEvent/", fields)
{
    // What an absent or empty element leaves, and what text that is no XML gives.
    m_params.fileFormat = "wav";
}
