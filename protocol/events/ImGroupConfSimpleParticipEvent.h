#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// A participant of a group's conference, named by its "id" only. Text that
// is no XML delivers the start values.
class ImGroupConfSimpleParticipEvent : public RecordEvent<ImGroupConfSimpleParticipParams>
{
public:
    // The root it reads: "ImGroupConfParticipRemoved" or "ImGroupConfSpeakerChanged".
    explicit ImGroupConfSimpleParticipEvent(const std::string& name);

    const std::string& name() const { return m_name; }

private:
    void afterFields(xmlXPathContextPtr context, RecordText::FieldPath& path) override;

    static const Field fields[];
    std::string m_name;
};

// A participant left a group's conference.
class ImGroupConfParticipRemovedEvent : public ImGroupConfSimpleParticipEvent
{
public:
    ImGroupConfParticipRemovedEvent();
};

// The speaker of a group's conference changed.
class ImGroupConfSpeakerEvent : public ImGroupConfSimpleParticipEvent
{
public:
    ImGroupConfSpeakerEvent();
};
