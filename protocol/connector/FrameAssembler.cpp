#include "protocol/connector/FrameAssembler.h"

#include "protocol/connector/Frame.h"

void FrameAssembler::append(const char* data, size_t size)
{
    // Drop what was handed out before growing, so the buffer holds at most
    // one partial frame plus the newest read.
    if (m_start > 0 && (m_start == m_buffer.size() || m_start >= m_buffer.size() / 2)) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, size);
}

long FrameAssembler::expectedLength() const
{
    if (bytesHeld() < 4)
        return -1;
    return static_cast<long>(ReadFrameLength(m_buffer.data() + m_start));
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
    if (bytesHeld() < length)
        return NeedMore;
    frame.assign(m_buffer, m_start, length);
    m_start += length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return FrameReady;
}
