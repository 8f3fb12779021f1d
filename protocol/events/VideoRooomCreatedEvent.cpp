/*
 * Reads the texts of a video-room document and turns them into the record that params() hands out.
 * The field table fills the inherited m_params, and finish() copies from there to m_room, choosing
 * the chat id by the room's type. Until finish() has run, m_room holds its defaults.
 */
#include "protocol/events/VideoRooomCreatedEvent.h"

#include "protocol/xml/XmlHelpers.h"

// The comparison is exact, so "Group" gives 0 and is then treated as a chat with a user.
int32_t videoRoomTypeFromString(const std::string& type)
{
    if (type == "group")
        return 1;
    if (type == "extWeb")
        return 4;
    if (type == "webchat")
        return 3;
    return 0;
}

const VideoRooomCreatedEvent::Field VideoRooomCreatedEvent::fields[] = {
    {"videoRoomId", readText<&VideoRoomTexts::videoRoomId>},
    {"janusIp", readText<&VideoRoomTexts::janusIp>},
    {"janusToken", readText<&VideoRoomTexts::janusToken>},
    {"type", readText<&VideoRoomTexts::type>},
    {"userId", readText<&VideoRoomTexts::userId>},
    {"groupId", readText<&VideoRoomTexts::groupId>},
    {"roomId", readText<&VideoRoomTexts::roomId>}};

VideoRooomCreatedEvent::VideoRooomCreatedEvent()
    : RecordEvent(eventRootPath("VideoRoomCreated", true), fields)
{}

bool VideoRooomCreatedEvent::finish(bool ok)
{
    m_room.videoRoomId = m_params.videoRoomId;
    m_room.janusIp = m_params.janusIp;
    m_room.janusToken = m_params.janusToken;
    m_room.chatType = videoRoomTypeFromString(m_params.type);
    // For type "webchat" with roomId "r7" and userId "u1", chatType is 3 and chatId is "r7".
    switch (m_room.chatType) {
    case 1:
        m_room.chatId = m_params.groupId;
        break;
    case 3:
    case 4:
        m_room.chatId = m_params.roomId;
        break;
    default:
        // An unknown type falls back to the user, even when a group or room is named.
        m_room.chatId = m_params.userId;
        break;
    }
    return ok;
}
