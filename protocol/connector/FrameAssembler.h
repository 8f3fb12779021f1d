#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Turns the bytes read from the connection, however they were split, into
// complete frames in arrival order. Knows nothing of sockets or threads.
//
// Memory: it holds one frame being assembled and the bytes read after it. A
// large frame gets room for all of it once its header is known (no doubling
// growth), is handed out without a copy, and the buffer goes back to a small
// size after it. When that room cannot be had (std::bad_alloc), the frame is
// dropped instead, and its remaining bytes are skipped as they arrive, so the
// stream stays in step.
class FrameAssembler
{
public:
    enum Result
    {
        NeedMore,   // no complete frame held
        FrameReady, // one complete frame taken out
        BadLength,  // the length field is below the header size: the stream cannot be trusted
        Dropped     // no memory for the next frame: it was left out (droppedInvokeId, droppedLength)
    };
    // Runs before room is set aside for bytes (a frame, or the buffer's
    // growth); a test seam that throws std::bad_alloc as a failed allocation
    // would. Empty in the product.
    using AllocationProbe = std::function<void(size_t bytes)>;

    explicit FrameAssembler(AllocationProbe probe = AllocationProbe());

    // Keeps the bytes. When they cannot be kept (std::bad_alloc) it throws,
    // with nothing kept: those bytes are lost and the stream is out of step.
    void append(const char* data, size_t size);
    // Takes the next complete frame (header included) out into frame.
    Result next(std::string& frame);

    // Bytes received and not yet handed out.
    size_t bytesHeld() const { return m_buffer.size() - m_start; }
    // Length of the frame being assembled, -1 while fewer than 4 bytes are held.
    long expectedLength() const;
    // Length of the next frame when all of it is held (next() would hand it
    // out), else 0.
    size_t readyLength() const;
    // The length field that BadLength refused.
    size_t badLength() const { return m_badLength; }
    // The frame that Dropped left out.
    int droppedInvokeId() const { return m_droppedInvokeId; }
    size_t droppedLength() const { return m_droppedLength; }
    // The buffer's allocated size.
    size_t capacity() const { return m_buffer.capacity(); }

    // A buffer up to this size is kept for the next frames; a larger one is
    // released once it holds no frame that needs it.
    static constexpr size_t KeepCapacity = 256 * 1024;

private:
    void probe(size_t bytes) const;
    // Room for a whole frame of length bytes from m_start on.
    void setAsideFor(size_t length);
    void take(size_t length, std::string& frame);
    void drop(size_t length);
    void forgetHandedOut();
    void releaseIfLarge();

    AllocationProbe m_probe;
    std::string m_buffer;
    size_t m_start = 0; // bytes before m_start were handed out already
    size_t m_skip = 0;  // bytes of a dropped frame still to come, discarded as they arrive
    size_t m_badLength = 0;
    int m_droppedInvokeId = -1;
    size_t m_droppedLength = 0;
};
