#pragma once

#include <functional>
#include <mutex>
#include <thread>

// Runs one job on a thread of its own, once for a burst of requests: a
// request made while a run is due is the same request, and one made while
// the job runs asks for one more run after it. Whoever requests never waits
// for the job, however slow it is, and a burst costs at most two runs. The
// job reads for itself what the requests left for it (the newest state).
//
// The thread runs while a run is due and ends when none is; the next
// request, or stop(), joins it. So a program at rest keeps no thread for it.
class CoalescingWorker
{
public:
    using Job = std::function<void()>;

    // name says in the log which worker could not start its thread.
    CoalescingWorker(const char* name, Job job);
    // Calls stop().
    ~CoalescingWorker();

    CoalescingWorker(const CoalescingWorker&) = delete;
    CoalescingWorker& operator=(const CoalescingWorker&) = delete;

    // Any thread, the job's own included; returns at once. False when no
    // thread could be started for the run (logged; the next request tries
    // again).
    bool request();
    // No run starts any more; waits for the one running. Not from the job.
    void stop();
    // Whether a run is due or running.
    bool isBusy() const;

private:
    void run();

    const char* const m_name;
    const Job m_job;
    mutable std::mutex m_mutex;
    bool m_due = false;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
