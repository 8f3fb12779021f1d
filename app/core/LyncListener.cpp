/*
 * Runs one thread that waits on the hand-over event, pops contacts from the shared memory list and
 * passes them to the handler. start() puts the channel and the event in place before the thread
 * exists, and stop() drops them only after joining it, so run() and takeRecords() use both without
 * a lock. The mutex orders start(), stop() and ownsChannel() among themselves; the thread id and
 * the running flag are atomics, readable without it.
 */
#include "app/core/LyncListener.h"

#include "app/core/AppConstants.h"
#include "platform/CrashSignals.h"
#include "platform/GuardedCall.h"
#include "platform/NamedEvent.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/SharedBuffer.h"
#include "Shared/Util/SharedMemoryImpl.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

LyncListener::LyncListener(RequestHandler handler)
    : m_handler(std::move(handler))
{}

LyncListener::~LyncListener()
{
    stop();
}

bool LyncListener::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        return true;

    // Both parts are built in locals first, so a failure to make the event leaves the members as
    // they were and the new segment goes away on return.
    const QString key = QString::fromLatin1(AppConstants::HandoverSharedMemoryKey);
    auto channel = std::make_unique<SharedMemoryImpl>(key);
    if (!channel->create(ChannelSize, QSharedMemory::ReadWrite))
        APP_LOG << channel->errorString().toStdString();

    bool existed = false;
    std::unique_ptr<platform::NamedEvent> event =
        platform::NamedEvent::create(AppConstants::HandoverEventName, &existed);
    if (!event) {
        // A listener with nothing to wait on would only spin.
        APP_LOG_AT("LyncListener::start") << "unable to create the hand-over event=" << std::strerror(errno);
        return false;
    }
    m_channel = std::move(channel);
    m_event = std::move(event);
    m_thread = std::thread([this] {
        platform::CrashSignals::prepareThread();
        // Known before any handler runs, so a handler's stop() is refused.
        m_threadId.store(std::this_thread::get_id());
        run();
    });
    // Stored here as well as in the thread, with the same value: whichever side runs first, the id
    // is known once start() returns.
    m_threadId.store(m_thread.get_id());
    m_running.store(true);
    return true;
}

void LyncListener::stop()
{
    // Checked before the lock: stop() holds it while it joins.
    if (m_threadId.load() == std::this_thread::get_id()) {
        APP_LOG_AT("LyncListener::stop") << "refused on the listener thread itself";
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable()) {
        const auto started = std::chrono::steady_clock::now();
        // The interrupt ends a wait; a handler already running is not cut short, so the join lasts
        // until it returns.
        m_event->interrupt();
        m_thread.join();
        // The system may give a finished thread's id to a new one, which would then be refused
        // here if the old id stayed.
        m_threadId.store(std::thread::id());
        m_running.store(false);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        if (took > SlowStopMs)
            APP_LOG_AT("LyncListener::stop") << "listener took long to stop, ms=" << took;
    }
    m_event.reset();
    m_channel.reset();
}

bool LyncListener::isRunning() const
{
    return m_running.load();
}

bool LyncListener::ownsChannel() const
{
    // stop() holds this lock while it joins, so a handler asking this could block the thread being
    // joined for good.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel && m_channel->isAttached();
}

void LyncListener::run()
{
    // The event and the channel stay until this thread is joined.
    for (;;) {
        switch (m_event->wait(-1)) {
        case platform::NamedEvent::WaitResult::Signalled:
            takeRecords();
            break;
        case platform::NamedEvent::WaitResult::TimedOut:
            break;
        case platform::NamedEvent::WaitResult::Interrupted:
            return;
        case platform::NamedEvent::WaitResult::Failed:
            APP_LOG_AT("LyncListener::run") << "waiting for the hand-over event failed=" << std::strerror(errno);
            return;
        }
    }
}

void LyncListener::takeRecords()
{
    // Not attached when start() could not create the segment; the wake-up is then dropped.
    if (!m_channel->isAttached())
        return;
    // One wake-up may stand for several records: with three waiting, the handler runs three times
    // and the fourth pop, empty, ends the loop.
    for (;;) {
        const SharedBuffer record = m_channel->pop();
        if (record.isEmpty())
            return;
        const QString contact = QString::fromUtf8(reinterpret_cast<const char*>(record.data()), record.size());
        // A contact that fails is logged here and the loop goes on; an exception leaving the
        // thread's function would end the program.
        platform::guardedCall(
            [&] { m_handler(contact); },
            [](const char* text) { APP_LOG << "Error of resolving phone=" << (text ? text : "unknown exception"); });
    }
}
