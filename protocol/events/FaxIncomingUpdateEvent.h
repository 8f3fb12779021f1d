#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// A fax box event. It accepts any text; what is absent keeps its default,
// and the word maps give 0 for an absent or unknown word.
class FaxIncomingUpdateEvent : public RecordEvent<_FaxIncomingUpdateParams>
{
public:
    FaxIncomingUpdateEvent();

private:
    static const Field fields[];
};
