#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <memory>
#include <string>

// The texts of a screen-sharing frame, before the chat is chosen.
struct ScreenSharingTexts
{
    std::string sessionId;
    std::string groupId;
    std::string roomId;
    // started events only
    std::string presenterId;
    std::string presenterNodeDomain;
    std::string presenterNode;
    std::string endpointId;
    std::string pipelineId;
};

// Screen sharing in a chat started or stopped. The event owns its record (a
// StartScreenSharingParams for the started events) and hands it out through a
// pointer to the base, valid while the event lives. The chat is the group when
// one is named, else the room (a group wins over a room). Always true.
class ScreenSharingEventBase : public RecordEvent<ScreenSharingTexts>
{
public:
    using Params = ScreenSharingParams;

    const ScreenSharingParams* params() const { return m_record.get(); }

protected:
    // rootPath: a literal.
    template <size_t N>
    ScreenSharingEventBase(const char* rootPath, const Field (&fields)[N], std::unique_ptr<ScreenSharingParams> record)
        : RecordEvent(rootPath, fields)
        , m_record(std::move(record))
    {}

    // The base choice.
    bool finish(bool ok) override;

    static const Field baseFields[3];

    std::unique_ptr<ScreenSharingParams> m_record;
};
