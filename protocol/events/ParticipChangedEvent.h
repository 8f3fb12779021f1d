#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// A conference participant was added or changed. One class for both; the stem
// it is built with ("ConfAddParticip" or "ConfUpdParticip") names the root it
// reads, whatever words the participant's texts hold.
class ParticipChangedEvent : public RecordEvent<ParticipChangedParams>
{
public:
    explicit ParticipChangedEvent(const std::string& name);

    // False, without reading, for a stem that is neither; otherwise true, also
    // for text that is no XML.
    bool parse(const std::string& xml) override;

private:
    static const Field fields[];
    bool m_knownRoot;
};
