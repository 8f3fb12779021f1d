#include "protocol/connector/SyncResponses.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

#include <cstring>

void SyncResponses::put(std::string frame)
{
    const int id = ReadInvokeId(frame);
    {
        LogLine line(1);
        if (line) {
            const std::string body = FrameText(frame);
            line << "Sync Response <" << id << "> - ";
            if (MayHoldSecrets(body))
                line << MaskReceivedSecrets(body);
            else
                line << body;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_frames.find(id);
    if (found != m_frames.end()) {
        LogLine(1) << "replace packet";
        found->second = std::move(frame);
    } else {
        m_frames.emplace(id, std::move(frame));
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
