#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// An address-book entry added or updated: the children of "abentry" under
// the event's root, its attributes but "agentPresence". Always true.
class AbUserBaseEvent : public RecordEvent<AbEntry>
{
public:
    // The event's name without "Event", e.g. "AbAddUser".
    const std::string& name() const { return m_name; }

protected:
    explicit AbUserBaseEvent(const std::string& name);

private:
    void beforeFields(xmlXPathContextPtr context) override;

    static const Field fields[];
    std::string m_name;
};
