#include "protocol/events/RecordingEvent.h"

bool RecordingEvent::parse(const std::string& xml)
{
    std::string recIsAvailable, recIsActive, autoRecActive, autoRecPauseAvailable, autoRecPaused;
    const bool ok = readFieldTable(xml, "/RecordingStateEvent/",
                                   {{"monitorCrossRefID", &m_params.monitorCrossRefID},
                                    {"callID", &m_params.callID},
                                    {"deviceID", &m_params.deviceID},
                                    {"RecIsAvailable", &recIsAvailable},
                                    {"RecIsActive", &recIsActive},
                                    {"AutoRecActive", &autoRecActive},
                                    {"AutoRecPauseAvailable", &autoRecPauseAvailable},
                                    {"AutoRecPaused", &autoRecPaused}});
    m_params.recIsAvailable = recIsAvailable == "true";
    m_params.recIsActive = recIsActive == "true";
    m_params.autoRecActive = autoRecActive == "true";
    m_params.autoRecPauseAvailable = autoRecPauseAvailable == "true";
    m_params.autoRecPaused = autoRecPaused == "true";
    return ok;
}
