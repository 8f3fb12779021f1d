#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// The fax box named by the "box" attribute is up to date; its children are
// not read.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
class FaxUpToDateEvent : public RecordEvent<_FaxUpToDate>
{
public:
    FaxUpToDateEvent();

private:
    static const Field fields[];
};
