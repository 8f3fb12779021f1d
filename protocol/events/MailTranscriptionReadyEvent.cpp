#include "protocol/events/MailTranscriptionReadyEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

// Root attributes come first: they are read before the elements, as their
// log lines show.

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
