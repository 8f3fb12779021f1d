#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// The mail events whose slot takes a pointer to MailParams; Record is
// MailParams or derives from it, and the pointer designates this event's
// record for the length of the callback.
template <typename Record> class MailEvent : public RecordEvent<Record>
{
public:
    using Params = MailParams;
    const MailParams* params() const { return &this->m_params; }

protected:
    using RecordEvent<Record>::RecordEvent;
};
