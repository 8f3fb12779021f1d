#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/RecordEvent.h"

// An address-book entry was deleted. Always true.
class AbUserDeletedEvent : public RecordEvent<_AbUserDeletedParams>
{
public:
    AbUserDeletedEvent();

private:
    static const Field fields[];
};
