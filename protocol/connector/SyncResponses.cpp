#include "protocol/connector/SyncResponses.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/LogLine.h"
#include "protocol/connector/SecretMask.h"

#include <cstring>

namespace {
// The body up to its first zero byte.
std::string bodyText(const std::string& frame)
{
    std::string body = FrameBody(frame);
    const size_t zero = body.find('\0');
    if (zero != std::string::npos)
        body.resize(zero);
    return body;
}
} // namespace

void SyncResponses::put(const std::string& frame)
{
    const int id = ReadInvokeId(frame);
    LogLine(1) << "Sync Response <" << id << "> - " << MaskReceivedSecrets(bodyText(frame));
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

size_t SyncResponses::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.size();
}
