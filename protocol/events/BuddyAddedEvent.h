#pragma once

#include "protocol/events/Buddyparse.h"

// A contact joined the user's list ("contact").
class BuddyAddedEvent : public Buddyparse
{
public:
    using Params = _BuddyRecord;

    // False for text that is no XML; another root gives an empty record.
    bool parse(const std::string& xml) override;

    const _BuddyRecord& params() const { return m_contact; }

private:
    _BuddyRecord m_contact;
};
