#pragma once

#include "protocol/events/Buddyparse.h"

#include <vector>

// The user's whole contact list ("contactList").
class BuddiesEvent : public Buddyparse
{
public:
    using Params = std::vector<_BuddyRecord>;

    // False for text that is no XML.
    bool parse(const std::string& xml) override;

    const std::vector<_BuddyRecord>& params() const { return m_contacts; }

private:
    std::vector<_BuddyRecord> m_contacts;
};
