/*
 * Matches incoming answers to waiting callers through one map guarded by m_mutex. An id has to be
 * registered with expect() before its answer arrives, or put() and putLost() turn the answer away.
 * After that the entry changes between empty and answered until forget() erases it; taking an
 * answer only empties the entry.
 */
#include "protocol/connector/SyncResponses.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

void SyncResponses::expect(int invokeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace leaves an existing entry alone, so expecting the same id twice keeps an answer
    // already stored.
    m_awaited.emplace(invokeId, Answer());
}

bool SyncResponses::expects(int invokeId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_awaited.count(invokeId) != 0;
}

void SyncResponses::forget(int invokeId)
{
    std::string frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_awaited.find(invokeId);
        if (found == m_awaited.end())
            return;
        // Swapped out so that the frame is released after the lock is let go.
        frame.swap(found->second.frame);
        m_awaited.erase(found);
    }
    ReleaseFrame(frame);
}

bool SyncResponses::put(std::string& frame)
{
    const int id = ReadInvokeId(frame);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_awaited.find(id);
    if (found == m_awaited.end())
        return false;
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
    if (found->second.came())
        LogLine(1) << "replace packet";
    // After the swap the caller's string holds the replaced answer, or nothing if this is the
    // first, and that is what gets released.
    found->second.frame.swap(frame);
    found->second.lost = false;
    ReleaseFrame(frame);
    return true;
}

bool SyncResponses::putLost(int invokeId)
{
    std::string old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_awaited.find(invokeId);
        if (found == m_awaited.end())
            return false;
        found->second.frame.swap(old);
        found->second.lost = true;
    }
    ReleaseFrame(old);
    return true;
}

bool SyncResponses::take(int invokeId, std::string& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_awaited.find(invokeId);
    if (found == m_awaited.end() || !found->second.came())
        return false;
    LogLine(1) << "find, found package with invokeId=" << invokeId;
    frame = std::move(found->second.frame);
    // A moved-from string has no guaranteed content; clearing it makes came() false, so a second
    // take() finds nothing.
    found->second.frame.clear();
    found->second.lost = false;
    return true;
}

size_t SyncResponses::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t stored = 0;
    // Counts lost answers too, but not ids still waiting.
    for (const auto& entry : m_awaited)
        stored += entry.second.came() ? 1 : 0;
    return stored;
}
