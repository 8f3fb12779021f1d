#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/ImGroupConferenceReaders.h"

#include <string>

// A participant of a group's conference joined or changed: the conference
// and the first "participant" element (none: empty participant fields).
class ImGroupConfParticipChangedEvent : public AbstractImGroupConfParticipantEvent<ImGroupConfParticipChangedParams>
{
protected:
    // "ImGroupConfParticipAdded" or "ImGroupConfParticipUpdated".
    explicit ImGroupConfParticipChangedEvent(const std::string& root);

    bool readParticipants(xmlXPathContextPtr context) override;

private:
    static const Field fields[];
};

class ImGroupConfParticipAddedEvent : public ImGroupConfParticipChangedEvent
{
public:
    ImGroupConfParticipAddedEvent();
};

class ImGroupConfParticipUpdatedEvent : public ImGroupConfParticipChangedEvent
{
public:
    ImGroupConfParticipUpdatedEvent();
};
