#pragma once

#include "protocol/connector/ConnectorOptions.h"

#include <chrono>
#include <functional>
#include <string>

class Transport;
class WriteQueue;

// The sending side of the connector thread: writes the keepalive first, then
// the write queue's frames in order, as far as the transport takes them, and
// remembers a frame the transport took only in part.
class FrameSender
{
public:
    enum Result
    {
        Idle,    // nothing left to send
        Blocked, // the transport takes no more bytes for now
        Failed   // errorCode() says why; a queued frame went back to the queue's front
    };
    // Called for every frame written in full.
    using SentCallback = std::function<void(const std::string& frame, bool keepalive)>;

    FrameSender(WriteQueue& queue, bool chunkMode, ConnectorOptions::Clock now, SentCallback sent);

    // Sends frame before any queued one; one keepalive waits at a time.
    void queueKeepalive(std::string frame);
    bool keepaliveQueued() const { return m_keepaliveQueued; }

    Result step(Transport& transport);

    // Since when the transport has taken nothing of the current frame.
    bool stalled() const { return m_stalled; }
    std::chrono::steady_clock::time_point stalledSince() const { return m_stalledSince; }
    // A blocked frame waits for the socket to become writable (not for TLS
    // to read first).
    bool waitsForWritable() const { return m_sending && m_stalled && !m_wantsRead; }
    int errorCode() const { return m_errorCode; }

private:
    struct Outgoing
    {
        std::string frame;
        size_t offset = 0;
        bool keepalive = false;
        bool fromQueue = false;
        bool ready = true;
    };

    WriteQueue& m_queue;
    const bool m_chunkMode;
    const ConnectorOptions::Clock m_now;
    const SentCallback m_sent;

    Outgoing m_current;
    bool m_sending = false;
    bool m_wantsRead = false; // TLS needs to read before it can write on
    int m_errorCode = 0;
    std::string m_keepaliveFrame;
    bool m_keepaliveQueued = false;
    bool m_stalled = false;
    std::chrono::steady_clock::time_point m_stalledSince;
};
