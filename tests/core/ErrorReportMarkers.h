#pragma once

#include "app/QtUiThread.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Counts the controller's error reports as the dispatch thread hands them on,
// so that a test sees how far that thread has come without running its event
// loop: the server sends Frame after what the test waits for.
class ErrorReportMarkers
{
public:
    static constexpr const char* Frame = "<CSTAErrorCode><operation>mark</operation></CSTAErrorCode>";

    explicit ErrorReportMarkers(QtUiThread* controller)
    {
        QObject::connect(
            controller, &QtUiThread::errorCodeSignal, &m_receiver,
            [this](const QString&) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_count;
                m_changed.notify_all();
            },
            Qt::DirectConnection);
    }

    // Whether count reports came within timeout.
    bool waitFor(int count, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_count == count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    QObject m_receiver; // last: disconnects before the members above go
};
