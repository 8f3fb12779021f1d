#pragma once

#include "app/core/CoalescingWorker.h"
#include "protocol/events/BoundedList.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <utility>

// Runs device bindings one after another on a worker thread, so that a
// server that is slow to answer never freezes the GUI for the request's
// whole time-out. busyChanged and failed are emitted on the owner's thread.
// At most QueueLimits wait: each binding replaces the one before, so past
// them the oldest waiting one gives way, logged once per flood.
class DeviceBinder : public QObject
{
    Q_OBJECT

public:
    // False when the binding failed, with the reason in failure.
    using Bind = std::function<bool(const QString& type, const QString& device, QString* failure)>;
    static constexpr StoreLimits QueueLimits{16, 64u << 10};

    explicit DeviceBinder(Bind bind, QObject* parent = nullptr);
    // Calls stop().
    ~DeviceBinder() override;

    DeviceBinder(const DeviceBinder&) = delete;
    DeviceBinder& operator=(const DeviceBinder&) = delete;

    // Queues a binding (GUI thread).
    void request(const QString& type, const QString& device);
    // Whether a binding is queued or running (GUI thread).
    bool isBusy() const { return m_busy; }
    // Drops what is queued and waits for the running binding, which must be
    // able to end (its connection is closed first).
    void stop();

signals:
    void busyChanged(bool busy);
    // A binding was refused or not answered; not after stop().
    void failed(const QString& type, const QString& device, const QString& reason);

private:
    using Request = std::pair<QString, QString>;

    // One run of the worker: binds what waits, in order.
    void bindWaiting();
    void finished();
    static size_t footprint(const Request& request);

    Bind m_bind;
    std::mutex m_mutex;
    BoundedList<Request> m_queue{QueueLimits, &DeviceBinder::footprint};
    // Requested and not yet done.
    int m_pending = 0;
    bool m_stopping = false;
    bool m_busy = false;
    CoalescingWorker m_worker; // last: its thread uses the members above
};
