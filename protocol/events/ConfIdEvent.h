#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

// A conference event that names only the conference. Always true.
class ConfIdEvent : public RecordEvent<ConfIdParams>
{
protected:
    // rootPath: a literal.
    explicit ConfIdEvent(const char* rootPath);

private:
    static const Field fields[];
};
