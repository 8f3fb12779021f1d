#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// The owner comes as child elements here, not as root attributes.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class MailboxNodeChanged : public RecordEvent<_MailboxNodeChanged>
{
public:
    MailboxNodeChanged();

private:
    static const Field fields[];
};
