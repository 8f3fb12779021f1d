#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SharedMemoryImpl;

namespace platform {
class NamedEvent;
}

// The running copy's side of the hand-over channel: it owns the "LyncData"
// record list, whose live owner makes later starts of the program second
// copies, and the "LyncDataEvent" event, and runs the thread that takes the
// contacts second copies leave there. The thread sleeps until the event or
// its stop comes, never waking just to look; on each wake-up it takes every
// record in the list, in order, each one a request of its own.
class LyncListener
{
public:
    // Runs on the listener thread, once per record, with the contact.
    using RequestHandler = std::function<void(const QString& contact)>;

    static constexpr int ChannelSize = 1024;
    // Stopping longer than this is logged: a plug-in call is slow to return.
    static constexpr int SlowStopMs = 800;

    explicit LyncListener(RequestHandler handler);
    // Stops the thread first.
    ~LyncListener();
    LyncListener(const LyncListener&) = delete;
    LyncListener& operator=(const LyncListener&) = delete;

    // Builds the channel and starts the thread; true when it runs (also when
    // it ran already). Without a working event there is no thread: false,
    // logged. A segment that cannot be made is logged; the thread still runs.
    bool start();
    // Wakes and joins the thread, then closes the event and lets the
    // segment go. Refused, with a log line, on the listener thread itself.
    void stop();
    bool isRunning() const;
    // Whether this object owns the record list (not on the listener thread).
    bool ownsChannel() const;

private:
    void run();
    void takeRecords();

    RequestHandler m_handler;
    mutable std::mutex m_mutex; // start and stop
    std::unique_ptr<SharedMemoryImpl> m_channel;
    std::unique_ptr<platform::NamedEvent> m_event;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_running{false};
};
