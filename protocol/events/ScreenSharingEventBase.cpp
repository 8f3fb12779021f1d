/*
 * Turns the texts of a screen-sharing frame into the record handed out by params().
 */
#include "protocol/events/ScreenSharingEventBase.h"

const ScreenSharingEventBase::Field ScreenSharingEventBase::baseFields[3] = {
    {"sessionId", readText<&ScreenSharingTexts::sessionId>},
    {"groupId", readText<&ScreenSharingTexts::groupId>},
    {"roomId", readText<&ScreenSharingTexts::roomId>}};

// A group sets chatType 1, a room 4; with neither, the chat fields stay as they were for an
// override to fill.
bool ScreenSharingEventBase::finish(bool ok)
{
    m_record->sessionId = m_params.sessionId;
    if (!m_params.groupId.empty()) {
        m_record->chatType = 1;
        m_record->chatId = m_params.groupId;
    } else if (!m_params.roomId.empty()) {
        m_record->chatType = 4;
        m_record->chatId = m_params.roomId;
    }
    return ok;
}
