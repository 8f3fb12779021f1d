#pragma once

#include <cstddef>
#include <string>

// Turns the bytes read from the connection, however they were split, into
// complete frames in arrival order. Knows nothing of sockets or threads.
class FrameAssembler
{
public:
    enum Result
    {
        NeedMore,   // no complete frame held
        FrameReady, // one complete frame taken out
        BadLength   // the length field is below the header size: the stream cannot be trusted
    };

    void append(const char* data, size_t size);
    // Takes the next complete frame (header included) out into frame.
    Result next(std::string& frame);

    // Bytes received and not yet handed out.
    size_t bytesHeld() const { return m_buffer.size() - m_start; }
    // Length of the frame being assembled, -1 while fewer than 4 bytes are held.
    long expectedLength() const;
    // The length field that BadLength refused.
    size_t badLength() const { return m_badLength; }

private:
    std::string m_buffer;
    size_t m_start = 0; // bytes before m_start were handed out already
    size_t m_badLength = 0;
};
