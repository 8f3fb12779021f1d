#pragma once

#include "protocol/connector/ConnectorOptions.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

// The reading side's hold on the connector thread: while the dispatch queue
// admits no more frames, nothing is read from the server or assembled, and
// the time held does not count as the server's silence (its frames wait
// unread in the socket).
class ReadHold
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Whether the dispatch queue takes a frame of frameBytes now.
    using Admits = std::function<bool(size_t frameBytes)>;

    ReadHold(ConnectorOptions::Clock now, Admits admits);

    // The connection was made: the silence counts from now.
    void restart();
    // Bytes came from the server.
    void received();

    // Whether the frame ready in the assembler (frameBytes, 0 for none) goes
    // on. When the queue refuses it, reading is held from a moment taken
    // before the queue was asked, so anything that follows the queue's line
    // comes after the hold's start. The next admitted frame ends the hold.
    bool admit(size_t frameBytes);
    bool held() const { return m_held; }

    // When the server has been silent for limit, not counting the time held;
    // none while reading is held.
    std::optional<TimePoint> silenceEnds(std::chrono::seconds limit) const;

    // The socket reported an error or hang-up while reading was held: the
    // loop waits on its wake-up alone until reading resumes and finds it.
    void troubleSeen() { m_trouble = m_held; }
    bool trouble() const { return m_trouble; }

private:
    const ConnectorOptions::Clock m_now;
    const Admits m_admits;
    // When bytes last arrived, moved on by the time reading was held.
    TimePoint m_lastReceived;
    TimePoint m_heldSince;
    bool m_held = false;
    bool m_trouble = false;
};
