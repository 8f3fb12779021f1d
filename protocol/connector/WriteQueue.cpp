/*
 * Holds outgoing frames under one mutex and paces the throttled ones. push() marks a frame as
 * ready or held, takeFront() stops at a held front in chunked mode, and adaptChunkSize() releases
 * held frames after each answer, so in that mode held frames depend on it to move on.
 */
#include "protocol/connector/WriteQueue.h"

#include "protocol/connector/Frame.h"
#include "protocol/xml/LogLine.h"

namespace {
constexpr double ChunkThresholdSeconds = 5.0;
}

void WriteQueue::push(std::string frame, bool throttled, bool chunkMode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Item item;
    // A throttled frame pushed to an empty queue is ready at once; otherwise no earlier answer
    // might come to release it.
    item.ready = !(chunkMode && throttled && !m_items.empty());
    item.frame = std::move(frame);
    m_items.push_back(std::move(item));
}

bool WriteQueue::takeFront(bool chunked, Item& item)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A held front also blocks the ready frames behind it, which keeps the order. Item is left
    // untouched on false.
    if (m_items.empty() || (chunked && !m_items.front().ready))
        return false;
    item = std::move(m_items.front());
    m_items.pop_front();
    return true;
}

void WriteQueue::putBackFront(Item item)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_items.push_front(std::move(item));
}

void WriteQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_items.clear();
}

size_t WriteQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

int WriteQueue::chunkSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_chunkSize;
}

std::string WriteQueue::dump() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // m_lock is not recursive, so code already holding it calls dumpLocked() directly.
    return dumpLocked();
}

std::string WriteQueue::dumpLocked() const
{
    std::string text;
    for (const Item& item : m_items)
        text += "invokeId=" + std::to_string(ReadInvokeId(item.frame)) + "," + (item.ready ? "true" : "false") + ";";
    return text;
}

void WriteQueue::adaptChunkSize(double durationSeconds, int invokeId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int queued = static_cast<int>(m_items.size());
    // A negative duration skips the resizing, but frames are still released below.
    if (durationSeconds >= 0) {
        LogLine(1) << "response duration=" << durationSeconds << " , invokeId=" << invokeId;
        if (durationSeconds < ChunkThresholdSeconds) {
            if (m_chunkSize < queued) {
                m_chunkSize += m_chunkStep;
                LogLine(1) << "chunk size increased m_chunkSize=" << m_chunkSize;
            }
        } else if (m_chunkSize > 1) {
            LogLine(1) << "chunk size decreased m_chunkSize=" << m_chunkSize;
            m_chunkSize -= m_chunkStep;
        }
    }
    int release = m_chunkSize < queued ? m_chunkSize : queued;
    LogLine(1) << "resChunkSize=" << release << " , write_queue.size()=" << queued;
    LogLine(1) << "write_queue before " << dumpLocked();
    // Frames already ready don't use up the count: with release 2 and ready, held, held, held, the
    // second and third are released.
    for (auto it = m_items.begin(); it != m_items.end() && release > 0; ++it) {
        if (!it->ready) {
            it->ready = true;
            --release;
        }
    }
    LogLine(1) << "write_queue after " << dumpLocked();
}
