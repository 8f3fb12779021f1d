#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <cstdint>
#include <string>

// The texts of a video-room frame, before the chat is chosen.
struct VideoRoomTexts
{
    std::string videoRoomId;
    std::string janusIp;
    std::string janusToken;
    std::string type;
    std::string userId;
    std::string groupId;
    std::string roomId;
};

// "group" 1, "extWeb" 4, "webchat" 3; any other text, the empty one included, 0.
int32_t videoRoomTypeFromString(const std::string& type);

// A video room was made. The type says which of the ids names the chat: a
// group its group, a web-chat or external-web room its room, anything else the
// user. Always true.
class VideoRooomCreatedEvent : public RecordEvent<VideoRoomTexts>
{
public:
    using Params = AsyncVideoRoomParams;

    VideoRooomCreatedEvent();

    const AsyncVideoRoomParams& params() const { return m_room; }

protected:
    bool finish(bool ok) override;

private:
    static const Field fields[];
    AsyncVideoRoomParams m_room;
};
