#pragma once

#include "protocol/events/EventParser.h"

#include <string>

// A contact left the user's list ("removeContact"): its jid.
class BuddyRemovedEvent : public EventParser
{
public:
    using Params = std::string;

    // False for text that is no XML.
    bool parse(const std::string& xml) override;

    const std::string& params() const { return m_jid; }

private:
    std::string m_jid;
};
