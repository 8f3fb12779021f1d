/*
 * Extends the base event with the presenter's texts, and makes the presenter the chat when no
 * group or room is named. The table repeats the base's three fields because the constructor takes
 * a single table.
 */
#include "protocol/events/ScreenSharingStartedEvent.h"

#include <memory>

const ScreenSharingStartedEvent::Field ScreenSharingStartedEvent::presenterFields[8] = {
    {"sessionId", readText<&ScreenSharingTexts::sessionId>},
    {"groupId", readText<&ScreenSharingTexts::groupId>},
    {"roomId", readText<&ScreenSharingTexts::roomId>},
    {"presenterId", readText<&ScreenSharingTexts::presenterId>},
    {"presenterNodeDomain", readText<&ScreenSharingTexts::presenterNodeDomain>},
    {"presenterNode", readText<&ScreenSharingTexts::presenterNode>},
    {"webParams/endpointId", readText<&ScreenSharingTexts::endpointId>},
    {"webParams/pipelineId", readText<&ScreenSharingTexts::pipelineId>}};

// The cast holds because the record is created here as a StartScreenSharingParams, and the base is
// initialised before m_started.
ScreenSharingStartedEvent::ScreenSharingStartedEvent(const char* rootPath)
    : ScreenSharingEventBase(rootPath, presenterFields, std::make_unique<StartScreenSharingParams>())
    , m_started(static_cast<StartScreenSharingParams*>(m_record.get()))
{}

bool ScreenSharingStartedEvent::finish(bool ok)
{
    // Must run first: the chatId test below relies on the group or room being chosen already.
    ScreenSharingEventBase::finish(ok);
    m_started->presenterId = m_params.presenterId;
    m_started->presenterNodeDomain = m_params.presenterNodeDomain;
    m_started->endpointId = m_params.endpointId;
    m_started->pipelineId = m_params.pipelineId;
    if (m_started->chatId.empty()) {
        m_started->chatType = 0;
        m_started->chatId = m_params.presenterId;
    }
    // An absent node keeps the record's default instead of becoming 0.
    if (!m_params.presenterNode.empty()) {
        m_started->presenterNode = RecordText::number(m_params.presenterNode);
    }
    return ok;
}
