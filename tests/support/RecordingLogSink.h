#pragma once

#include "Shared/Util/LogBase.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A LogBase that keeps every message, for tests of code that logs through
// the protocol library's sink.
class RecordingLogSink : public LogBase
{
public:
    RecordingLogSink& operator<<(const std::string& message) override;

    std::vector<std::string> messages() const;
    bool contains(const std::string& fragment) const;
    size_t count(const std::string& fragment) const;
    // Waits until a message containing fragment has arrived, or the time-out.
    bool waitFor(const std::string& fragment, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_messages;
};
