#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// A per-user named auto-reset event between processes: a FIFO in the runtime
// folder. The creator keeps the FIFO open for reading, so a signal given
// while nobody waits stays pending until the next wait takes it; one wait
// takes every pending signal, as with an auto-reset event. An event whose
// creator has gone (a FIFO nobody holds) cannot be opened.
class NamedEvent
{
public:
    enum class WaitResult
    {
        Signalled,
        TimedOut,
        Interrupted,
        Failed
    };

    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Creates the event, or joins it when a live holder has it already
    // (alreadyExisted then true). Null on failure, with errno set.
    static std::unique_ptr<NamedEvent> create(const std::string& name, bool* alreadyExisted = nullptr);
    // Opens an event that a live holder created; null (errno set) otherwise.
    static std::unique_ptr<NamedEvent> open(const std::string& name);

    // The FIFO's path for name, to be kept for setAtPath(); nothing when the
    // name is refused or the runtime folder is unusable.
    static std::optional<std::string> pathOf(const std::string& name);
    // Sets the event whose FIFO lies at path, when a live holder has it.
    // Async-signal-safe (open, fstat, write, close): the crash path's set.
    static bool setAtPath(const char* path);

    const std::string& name() const { return m_name; }
    // Makes the event signalled; true also when it was signalled already.
    bool set();
    // Waits until the event is signalled, interrupt() is called or timeoutMs
    // have passed (a negative timeoutMs: no time-out; only for a caller that
    // interrupts). A time-out never comes before timeoutMs.
    WaitResult wait(int timeoutMs);
    // Makes every present and later wait() of this object return Interrupted:
    // the stop of a listener. Safe from any thread.
    void interrupt();

private:
    NamedEvent(std::string name, int fd, int interruptFd);
    static std::unique_ptr<NamedEvent> openFifo(const std::string& name, const std::string& path);

    std::string m_name;
    int m_fd = -1;
    int m_interruptFd = -1;
};

} // namespace platform
