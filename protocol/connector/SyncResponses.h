#pragma once

#include <map>
#include <mutex>
#include <string>

// Answer frames that nobody registered a callback for, by invoke id, until a
// synchronous caller takes its own. Callers that wait hold the Connector's
// waiters' mutex around put/take (lock order: waiters' mutex first).
class SyncResponses
{
public:
    // Stores a whole frame under its invoke id, replacing an older one.
    void put(std::string frame);
    // Hands out and removes the frame stored under invokeId.
    bool take(int invokeId, std::string& frame);

private:
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_frames;
};
