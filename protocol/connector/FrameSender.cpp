/*
 * Writes one frame at a time to the transport and keeps a partly written one in m_current, so the
 * next step call goes on from its offset. A waiting keepalive is picked only between frames, so
 * the bytes of two frames never mix. A step ends when nothing is left to send, the transport
 * blocks, or a write fails.
 */
#include "protocol/connector/FrameSender.h"

#include "protocol/connector/Transport.h"
#include "protocol/connector/WriteQueue.h"

FrameSender::FrameSender(WriteQueue& queue, bool chunkMode, ConnectorOptions::Clock now, SentCallback sent)
    : m_queue(queue)
    , m_chunkMode(chunkMode)
    , m_now(std::move(now))
    , m_sent(std::move(sent))
{}

void FrameSender::queueKeepalive(std::string frame)
{
    m_keepaliveFrame = std::move(frame);
    m_keepaliveQueued = true;
}

FrameSender::Result FrameSender::step(Transport& transport)
{
    for (;;) {
        if (!m_sending) {
            if (m_keepaliveQueued) {
                m_current = Outgoing();
                m_current.frame = std::move(m_keepaliveFrame);
                m_current.keepalive = true;
                m_keepaliveQueued = false;
            } else {
                WriteQueue::Item item;
                if (!m_queue.takeFront(m_chunkMode, item))
                    return Idle;
                m_current = Outgoing();
                m_current.frame = std::move(item.frame);
                m_current.fromQueue = true;
                m_current.ready = item.ready;
            }
            m_sending = true;
            m_stalled = false;
        }
        while (m_current.offset < m_current.frame.size()) {
            const Transport::Result written =
                transport.write(m_current.frame.data() + m_current.offset, m_current.frame.size() - m_current.offset);
            m_wantsRead = written.wantsRead;
            if (written.status == Transport::Failed || written.status == Transport::Closed) {
                m_errorCode = written.errorCode;
                if (m_current.fromQueue) {
                    // The frame stays at the front of the queue.
                    WriteQueue::Item item;
                    // The offset is not kept: after a failure the frame is sent again from its
                    // first byte. A keepalive is not put back.
                    item.frame = std::move(m_current.frame);
                    item.ready = m_current.ready;
                    m_queue.putBackFront(std::move(item));
                }
                m_sending = false;
                return Failed;
            }
            if (written.status == Transport::WouldBlock) {
                // Only the first refusal sets the time, so repeated blocked steps don't restart
                // the stall; a write that gets through ends it.
                if (!m_stalled) {
                    m_stalled = true;
                    m_stalledSince = m_now();
                }
                return Blocked;
            }
            // If 60 bytes of a 100-byte frame are taken, the next write offers the remaining 40.
            m_current.offset += static_cast<size_t>(written.bytes);
            m_stalled = false;
        }
        m_sending = false;
        m_stalled = false;
        m_wantsRead = false;
        // Sending state is cleared first, so a keepalive queued from this callback goes out on the
        // next pass.
        m_sent(m_current.frame, m_current.keepalive);
    }
}
