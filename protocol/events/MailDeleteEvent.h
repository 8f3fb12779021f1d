#pragma once

#include "protocol/events/MailEvent.h"
#include "protocol/events/MailFaxEventParams.h"

// Root "MailIncomingDeleteEvent".
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class MailDeleteEvent : public MailEvent<MailParams>
{
public:
    MailDeleteEvent();

private:
    static const Field fields[];
};
