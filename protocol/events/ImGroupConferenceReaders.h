#pragma once

#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <cstddef>
#include <string>
#include <utility>

// The entries of a field table that fill the conference fields every
// conference record begins with (usable in the table of any
// RecordEvent<Record> whose Record derives from
// ImGroupConferenceChangedParams). An absent or empty element keeps the
// start value; numbers saturate at the int32 bounds.
// clang-format off
#define IM_GROUP_CONFERENCE_FIELDS(Record) \
    {"groupId", readText<&Record::groupId>}, \
    {"confId", readText<&Record::confId>}, \
    {"accessId", readText<&Record::accessId>}, \
    {"ownerId", readText<&Record::ownerId>}, \
    {"videoRoomId", readText<&Record::videoRoomId>}, \
    {"activateDate", readNumber<&Record::activateDate>}, \
    {"lowBitrate", readNumber<&Record::lowBitrate>}, \
    {"midBitrate", readNumber<&Record::midBitrate>}, \
    {"highBitrate", readNumber<&Record::highBitrate>}
// clang-format on

// One participant element: its "id", "callId", "userId", "name", "number"
// and "mute" (exactly "true") children; a later child of a name wins.
ImGroupConfParticipant parseConfParticipant(const xmlNode* element);

// The first element expression selects into destination; nothing selected
// leaves it as it is. False only when the expression cannot be evaluated.
bool readConfParticipant(xmlXPathContextPtr context, const std::string& expression,
                         ImGroupConfParticipant& destination);

// Base of the conference events that also read participants: text that is no
// XML fails them.
template <typename Record> class AbstractImGroupConfParticipantEvent : public RecordEvent<Record>
{
protected:
    using Field = typename RecordEvent<Record>::Field;

    template <size_t N>
    AbstractImGroupConfParticipantEvent(std::string rootPath, const Field (&fields)[N])
        : RecordEvent<Record>(std::move(rootPath), fields)
    {}

    // With the document: the participant part under rootPath(); false fails parse.
    virtual bool readParticipants(xmlXPathContextPtr context) = 0;

    void beforeFields(xmlXPathContextPtr context) final { m_participantsRead = readParticipants(context); }
    bool finish(bool) final { return m_participantsRead; }

private:
    bool m_participantsRead = false;
};
