#include "protocol/connector/SyncResponses.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

#include <cstring>

void SyncResponses::put(const std::string& frame)
{
    const int id = ReadInvokeId(frame);
    LogLine(1) << "Sync Response <" << id << "> - " << MaskReceivedSecrets(FrameText(frame));
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_frames.find(id);
    if (found != m_frames.end()) {
        LogLine(1) << "replace packet";
        found->second = frame;
    } else {
        m_frames.emplace(id, frame);
    }
}

bool SyncResponses::take(int invokeId, std::string& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_frames.find(invokeId);
    if (found == m_frames.end())
        return false;
    LogLine(1) << "find, found package with invokeId=" << invokeId;
    frame = std::move(found->second);
    m_frames.erase(found);
    return true;
}
