#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// Root "MailIncomingUpdateEvent".
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class MailUpdateEvent : public RecordEvent<_MailUpdateParams>
{
public:
    MailUpdateEvent();

private:
    static const Field fields[];
};
