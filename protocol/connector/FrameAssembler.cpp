#include "protocol/connector/FrameAssembler.h"

#include "protocol/connector/Frame.h"

#include <algorithm>
#include <new>

namespace {

// A frame at least this large gets room for all of it once its header is
// known, and is handed out without a copy when it starts the buffer.
constexpr size_t WholeFrameSize = 64 * 1024;
// Room beyond such a frame for the bytes that arrive with its last piece.
constexpr size_t Slack = 64 * 1024;

} // namespace

FrameAssembler::FrameAssembler(AllocationProbe probe)
    : m_probe(std::move(probe))
{}

void FrameAssembler::probe(size_t bytes) const
{
    if (m_probe)
        m_probe(bytes);
}

void FrameAssembler::append(const char* data, size_t size)
{
    const size_t skipped = std::min(m_skip, size);
    m_skip -= skipped;
    data += skipped;
    size -= skipped;
    if (size == 0)
        return;
    forgetHandedOut();
    if (m_buffer.size() + size > m_buffer.capacity())
        probe(m_buffer.size() + size);
    m_buffer.append(data, size);
}

void FrameAssembler::forgetHandedOut()
{
    // Drop what was handed out before growing, so the buffer holds at most
    // one partial frame plus the newest read.
    if (m_start == 0 || (m_start < m_buffer.size() && m_start < m_buffer.size() / 2))
        return;
    m_buffer.erase(0, m_start);
    m_start = 0;
    if (m_buffer.capacity() > KeepCapacity && m_buffer.size() < m_buffer.capacity() / 4)
        m_buffer.shrink_to_fit();
}

long FrameAssembler::expectedLength() const
{
    if (bytesHeld() < 4)
        return -1;
    return static_cast<long>(ReadFrameLength(m_buffer.data() + m_start));
}

size_t FrameAssembler::readyLength() const
{
    const long length = expectedLength();
    if (length < static_cast<long>(Frame::HeaderSize) || bytesHeld() < static_cast<size_t>(length))
        return 0;
    return static_cast<size_t>(length);
}

FrameAssembler::Result FrameAssembler::next(std::string& frame)
{
    if (bytesHeld() < 4)
        return NeedMore;
    const size_t length = ReadFrameLength(m_buffer.data() + m_start);
    if (length < Frame::HeaderSize) {
        m_badLength = length;
        return BadLength;
    }
    try {
        if (bytesHeld() < length) {
            // The header is known (the dropped frame's id with it): room for
            // the whole frame now, so it never grows by doubling.
            if (bytesHeld() >= Frame::HeaderSize && length >= WholeFrameSize && m_buffer.capacity() - m_start < length)
                setAsideFor(length);
            return NeedMore;
        }
        take(length, frame);
        return FrameReady;
    } catch (const std::bad_alloc&) {
        drop(length);
        return Dropped;
    }
}

void FrameAssembler::setAsideFor(size_t length)
{
    probe(length + Slack);
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.reserve(length + Slack);
}

void FrameAssembler::take(size_t length, std::string& frame)
{
    if (m_start == 0 && length >= WholeFrameSize) {
        // The buffer itself becomes the frame; only what came after it is
        // copied, and that is at most the rest of one read.
        std::string rest(m_buffer, length);
        m_buffer.resize(length);
        frame.swap(m_buffer);
        m_buffer = std::move(rest);
    } else {
        probe(length);
        frame.assign(m_buffer, m_start, length);
        m_start += length;
    }
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    releaseIfLarge();
}

void FrameAssembler::drop(size_t length)
{
    // Eight bytes: held in place, no allocation.
    const std::string header(m_buffer, m_start, Frame::HeaderSize);
    m_droppedInvokeId = ReadInvokeId(header);
    m_droppedLength = length;
    const size_t held = std::min(bytesHeld(), length);
    m_skip = length - held;
    m_start += held;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    releaseIfLarge();
}

void FrameAssembler::releaseIfLarge()
{
    if (bytesHeld() == 0 && m_buffer.capacity() > KeepCapacity) {
        std::string().swap(m_buffer);
        m_start = 0;
    }
}
