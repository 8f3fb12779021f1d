#pragma once

#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/RecordEvent.h"

// A member added to or updated in a chat group. The record is one of the
// ImGroupUserParams family; slots receive it through a pointer to the base,
// valid while the callback runs. Always true.
template <typename Record> class ImGroupUserEvent : public RecordEvent<Record>
{
public:
    using Params = ImGroupUserParams;

    const ImGroupUserParams* params() const { return &this->m_params; }

protected:
    using RecordEvent<Record>::RecordEvent;
};
