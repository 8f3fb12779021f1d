#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// A fax arrived: one page and "tif" unless the server says otherwise.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class FaxIncomingReadyEvent : public RecordEvent<_FaxIncomingReadyParams>
{
public:
    FaxIncomingReadyEvent();

private:
    static const Field fields[];
};
