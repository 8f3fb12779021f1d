#pragma once

#include <map>
#include <mutex>
#include <string>

// The answers that synchronous callers wait for, by invoke id. Only an id
// that a caller awaits keeps an answer, one frame at most, until the caller
// takes it or stops waiting: the store never holds more frames than callers
// wait. Callers that wait hold the Connector's waiters' mutex around these
// calls (lock order: waiters' mutex first).
class SyncResponses
{
public:
    // A caller will wait for the answer to invokeId.
    void expect(int invokeId);
    bool expects(int invokeId) const;
    // The caller stopped waiting: the id and any answer stored under it go.
    void forget(int invokeId);
    // Stores the whole frame under its invoke id when a caller awaits that
    // id, replacing an older one (true). Otherwise frame is left as it was,
    // for the caller to drop (false).
    bool put(std::string& frame);
    // The answer to invokeId came but could not be kept (no memory for it):
    // when a caller awaits that id, it gets an empty frame in its place
    // (true), so that it need not wait for an answer that is gone.
    bool putLost(int invokeId);
    // Hands out and removes the frame stored under invokeId (empty for a lost
    // answer); the id stays awaited until forget().
    bool take(int invokeId, std::string& frame);
    // Frames stored.
    size_t size() const;

private:
    mutable std::mutex m_mutex;
    struct Answer
    {
        std::string frame; // empty while none has come (a frame is never shorter than its header)
        bool lost = false;
        bool came() const { return lost || !frame.empty(); }
    };
    // Awaited ids and their answers.
    std::map<int, Answer> m_awaited;
};
