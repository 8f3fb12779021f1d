#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// A voicemail arrived: "wav" unless the server names another format.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class MailIncomingReadyEvent : public RecordEvent<_MailIncomingReadyParams>
{
public:
    MailIncomingReadyEvent();

private:
    static const Field fields[];
};
