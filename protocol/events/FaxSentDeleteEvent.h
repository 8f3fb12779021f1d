#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// A fax box event. It accepts any text; what is absent keeps its default,
// and the word maps give 0 for an absent or unknown word.
class FaxSentDeleteEvent : public RecordEvent<_FaxSentDeleteParams>
{
public:
    FaxSentDeleteEvent();

private:
    static const Field fields[];
};
