#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/ImGroupConferenceReaders.h"

// The conference of a chat group with every "participants/participant"
// element, in document order.
class ImGroupConfParticipantsEvent : public AbstractImGroupConfParticipantEvent<ImGroupConfParticipantsParams>
{
public:
    ImGroupConfParticipantsEvent();

protected:
    bool readParticipants(xmlXPathContextPtr context) override;

private:
    static const Field fields[];
};
