#pragma once

#include "protocol/events/MailEvent.h"
#include "protocol/events/MailFaxEventParams.h"

// The pointer designates a MailTranscriptionParams.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class MailTranscriptionReadyEvent : public MailEvent<MailTranscriptionParams>
{
public:
    MailTranscriptionReadyEvent();

private:
    static const Field fields[];
};
