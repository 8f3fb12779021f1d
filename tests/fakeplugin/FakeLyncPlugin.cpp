// A stand-in chat-client plug-in for tests: it speaks the plug-in interface
// with a few contacts and custom presences and reports presence and state
// changes from a thread of its own per instance, as a real one would.
#include "app/core/LyncPluginApi.h"
#include "fakeplugin/FakeLyncPluginControl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef FAKE_LYNC_API_VERSION
#define FAKE_LYNC_API_VERSION LYNC_PLUGIN_API_VERSION
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One instance: the callbacks and the thread that delivers them.
class Instance
{
public:
    // Copies the callback table, so the caller's struct may go away after CreatePluginInstance.
    // The thread starts inside the initialiser list and at once uses the mutex, the queue and the
    // stop flag.
    explicit Instance(const LyncPluginCallbacks& callbacks)
        : m_callbacks(callbacks)
        , m_worker([this] { run(); })
    {}

    // True when called from inside a delivered callback. ReleasePluginInstance asks this because
    // stop() there would make the thread join itself.
    bool onWorkerThread() const { return std::this_thread::get_id() == m_worker.get_id(); }

    // Queues the event and returns without waiting for it. Events run one at a time in the order
    // posted; one posted after stop() has set its flag is never run.
    void post(std::function<void(const LyncPluginCallbacks&)> event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_one();
    }

    const LyncPluginCallbacks& callbacks() const { return m_callbacks; }

    // Returns when the thread has ended: no callback runs or follows.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_changed.notify_one();
        }
        // Joined with the mutex free: the worker needs it to wake and see m_stopping. A callback
        // already running is waited for.
        m_worker.join();
    }

private:
    // Holds the mutex except while an event runs. The stop flag is tested before the queue, so
    // stopping with three events queued delivers none of them.
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_events.empty(); });
            if (m_stopping)
                return; // events not yet delivered are dropped
            // Taken out of the queue before unlocking, since post() may change the deque while the
            // event runs.
            auto event = std::move(m_events.front());
            m_events.pop_front();
            // A callback may itself lead to post() on this instance, which would deadlock if the
            // mutex were still held.
            lock.unlock();
            event(m_callbacks);
            lock.lock();
        }
    }

    LyncPluginCallbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void(const LyncPluginCallbacks&)>> m_events;
    bool m_stopping = false;
    std::thread m_worker; // last: starts when everything else is ready
};

// A program started by a test takes the delay of its presence calls from
// its environment (FAKE_LYNC_PRESENCE_DELAY_MS).
int32_t presenceDelayFromEnvironment()
{
    const char* text = std::getenv("FAKE_LYNC_PRESENCE_DELAY_MS");
    // Unset or non-numeric text gives 0 and "250" gives 250. A negative value also means no delay,
    // because UpdateLyncPresence sleeps only above 0.
    return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

// A program started by a test may have its set-up call held, as a chat
// client that never answers would: FAKE_LYNC_CREATE_HOLD_MS, with the file
// FAKE_LYNC_CREATE_HELD made once the call is held.
void holdCreateFromEnvironment()
{
    const char* hold = std::getenv("FAKE_LYNC_CREATE_HOLD_MS");
    if (!hold)
        return;
    // The empty file is made before the sleep, so another process can watch for it to learn that
    // the hold has begun.
    if (const char* held = std::getenv("FAKE_LYNC_CREATE_HELD"))
        if (std::FILE* file = std::fopen(held, "w"))
            std::fclose(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(hold, nullptr, 10)));
}

// Points at string literals, so the entries stay valid however the vector copies them.
struct Number
{
    int32_t type;
    const char* number;
};

// Shared by all instances and exports. The one mutex guards every field, and both condition
// variables wait on it, so a blocked call lets the others in.
struct State
{
    std::mutex mutex;
    // Shared ownership lets a call that has looked up an instance go on using it after a release
    // has erased the entry.
    std::map<int32_t, std::shared_ptr<Instance>> instances;
    // Starts at 1 because CreatePluginInstance returns 0 for failure. Ids only count up, so a
    // released id is not handed out again.
    int32_t nextInstance = 1;
    bool failNextCreate = false;
    std::string logPath;

    // Counts the accepted UpdateLyncPresence calls, those still held or delayed included.
    int32_t updates = 0;
    int32_t presenceId = 0;
    int32_t presenceType = 0;
    int32_t deny = 0;
    std::string presenceName;

    std::condition_variable slowChanged;
    bool slowRunning = false;
    bool slowFinished = false;

    // The environment is read once, when state() is first used; after that only
    // FakeLyncSetPresenceDelay changes the value.
    int32_t presenceDelayMs = presenceDelayFromEnvironment();
    // Serves held updates and held releases alike, so it needs notify_all, and each waiter tests
    // its own condition.
    std::condition_variable holdChanged;
    bool holdUpdates = false;
    int heldUpdates = 0;
    bool holdReleases = false;
    int heldReleases = 0;
};

State& state()
{
    // Built on first use, which C++ makes thread-safe, so exports may arrive first on several
    // threads.
    static State instance;
    return instance;
}

// Locks the state mutex itself, so it must not be called with that mutex held. Null means an
// unknown or released id.
std::shared_ptr<Instance> find(int32_t instance)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().instances.find(instance);
    return it == state().instances.end() ? nullptr : it->second;
}

// The struct lives only for the sink call, so a sink must copy what it keeps. The length counts
// bytes: the third custom presence has 8 characters but 9 bytes.
void give(LyncPresenceSink sink, void* context, int32_t id, const char* name, int32_t type)
{
    const LyncPresence presence{id, name, std::strlen(name), type};
    sink(context, &presence);
}

} // namespace

FAKE_EXPORT int32_t LyncPluginApiVersion(void) noexcept
{
    return FAKE_LYNC_API_VERSION;
}

FAKE_EXPORT int32_t CreatePluginInstance(const LyncPluginCallbacks* callbacks, const char* logPath,
                                         size_t logPathLength) noexcept
{
    if (!callbacks)
        return 0;
    // Held before the state mutex is taken, so the other exports still answer meanwhile.
    holdCreateFromEnvironment();
    try {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Recorded before the failure check, so FakeLyncLogPath also shows the path of a create
        // that was made to fail. A null path is stored as empty.
        state().logPath.assign(logPath ? logPath : "", logPath ? logPathLength : 0);
        if (state().failNextCreate) {
            state().failNextCreate = false;
            return 0;
        }
        const int32_t id = state().nextInstance++;
        // A thread that cannot be started throws here, which the handler below turns into 0.
        state().instances[id] = std::make_shared<Instance>(*callbacks);
        return id;
    } catch (...) {
        return 0;
    }
}

// The sink runs on the calling thread, once per number and before the return. An unknown contact
// gives LYNC_PLUGIN_OK without a sink call.
FAKE_EXPORT int32_t ResolvePhoneNumber(int32_t instance, const char* contact, size_t contactLength,
                                       LyncPhoneNumberSink sink, void* sinkContext) noexcept
{
    if (!find(instance))
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    // A null contact is accepted with length 0 and then counts as an empty name.
    if (!sink || (!contact && contactLength > 0))
        return LYNC_PLUGIN_BAD_ARGUMENT;
    try {
        const std::string name(contact ? contact : "", contactLength);
        std::vector<Number> numbers;
        if (name == "sip:alice@example.com") {
            numbers = {{LYNC_PHONE_WORK, "+4930123456"}};
        } else if (name == "sip:bob@example.com") {
            numbers = {{LYNC_PHONE_WORK, "201"}, {LYNC_PHONE_MOBILE, "+491701234567"}, {LYNC_PHONE_HOME, "+4930999"}};
        } else if (name == "sip:j\xc3\xb6rg@example.com") {
            numbers = {{LYNC_PHONE_OTHER, "555"}};
        } else if (name == "sip:fail@example.com") {
            return LYNC_PLUGIN_FAILED;
        } else if (name == "sip:slow@example.com") {
            // The wait gives up this lock, so FakeLyncFinishSlowCall can get in. It ends with this
            // block, so the sink is called without it.
            std::unique_lock<std::mutex> lock(state().mutex);
            state().slowRunning = true;
            state().slowChanged.notify_all();
            // Bounded, so a test that forgets to finish it cannot hang.
            state().slowChanged.wait_for(lock, std::chrono::seconds(30), [] { return state().slowFinished; });
            state().slowRunning = false;
            // Reset so that the next slow call waits again. A finish sent before any slow call
            // stays set and lets the next one through at once.
            state().slowFinished = false;
            numbers = {{LYNC_PHONE_WORK, "999"}};
        }
        for (const Number& number : numbers)
            sink(sinkContext, number.type, number.number, std::strlen(number.number));
        return LYNC_PLUGIN_OK;
    } catch (...) {
        return LYNC_PLUGIN_FAILED;
    }
}

#ifndef FAKE_LYNC_WITHOUT_CUSTOM_PRESENCES
// Building with FAKE_LYNC_WITHOUT_CUSTOM_PRESENCES leaves the export out, so a lookup by name
// finds nothing.
FAKE_EXPORT int32_t GetCustomPresences(int32_t instance, LyncPresenceSink sink, void* sinkContext) noexcept
{
    if (!find(instance))
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    if (!sink)
        return LYNC_PLUGIN_BAD_ARGUMENT;
    give(sink, sinkContext, 1, "In a meeting", 1);
    give(sink, sinkContext, 2, "Lunch", 1);
    give(sink, sinkContext, 3, "D\xc3\xa9jeuner", 1);
    return LYNC_PLUGIN_OK;
}
#endif

FAKE_EXPORT int32_t UpdateLyncPresence(int32_t instance, const LyncPresence* presence,
                                       int32_t denyAutoPresence) noexcept
{
    if (!find(instance))
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    if (!presence || (!presence->name && presence->nameLength > 0))
        return LYNC_PLUGIN_BAD_ARGUMENT;
    try {
        std::unique_lock<std::mutex> lock(state().mutex);
        // Recorded before the hold and the delay, so FakeLyncLastPresence already shows a presence
        // whose call is still blocked.
        ++state().updates;
        state().presenceId = presence->id;
        state().presenceType = presence->type;
        state().presenceName.assign(presence->name ? presence->name : "", presence->nameLength);
        state().deny = denyAutoPresence;
        if (state().holdUpdates) {
            // A count and not a flag, since several threads may be held here at once.
            ++state().heldUpdates;
            state().holdChanged.notify_all();
            // Bounded by a test's own time limit, so a test that forgets to
            // let go cannot hang; a flood under load takes a while.
            state().holdChanged.wait_for(lock, std::chrono::seconds(120), [] { return !state().holdUpdates; });
            --state().heldUpdates;
        }
        const int32_t delayMs = state().presenceDelayMs;
        // Sleeping with the lock would stall every other export for the length of the delay.
        lock.unlock();
        // The chat client's answer over IPC.
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The chat client would announce this change too; the contract keeps
        // it from going back to the program.
        return LYNC_PLUGIN_OK;
    } catch (...) {
        return LYNC_PLUGIN_FAILED;
    }
}

FAKE_EXPORT int32_t ReleasePluginInstance(int32_t instance) noexcept
{
    // This reference keeps the instance alive through stop() once the map entry is gone.
    std::shared_ptr<Instance> released = find(instance);
    if (!released)
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    if (released->onWorkerThread())
        return LYNC_PLUGIN_FAILED; // not from inside a callback
    {
        std::unique_lock<std::mutex> lock(state().mutex);
        // Erased before the hold and the join, so calls arriving meanwhile get
        // LYNC_PLUGIN_UNKNOWN_INSTANCE.
        state().instances.erase(instance);
        if (state().holdReleases) {
            ++state().heldReleases;
            state().holdChanged.notify_all();
            // Bounded, so a test that forgets to let go cannot hang.
            state().holdChanged.wait_for(lock, std::chrono::seconds(120), [] { return !state().holdReleases; });
            --state().heldReleases;
        }
    }
    // Outside the state mutex: a callback still running may call an export that needs it, and the
    // join would then never end.
    released->stop();
    return LYNC_PLUGIN_OK;
}

FAKE_EXPORT void FakeLyncFailNextCreate(void) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().failNextCreate = true;
}

FAKE_EXPORT int32_t FakeLyncUserSetsPresence(int32_t instance, int32_t id, const char* name, int32_t type) noexcept
{
    std::shared_ptr<Instance> target = find(instance);
    if (!target)
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    // Copied because the event runs after this call may have returned. The presence built later
    // points into the copy held by the lambda.
    std::string text = name ? name : "";
    target->post([id, text, type](const LyncPluginCallbacks& callbacks) {
        const LyncPresence presence{id, text.data(), text.size(), type};
        if (callbacks.presenceChanged)
            callbacks.presenceChanged(callbacks.context, &presence);
    });
    return LYNC_PLUGIN_OK;
}

FAKE_EXPORT int32_t FakeLyncChangeState(int32_t instance, int32_t newState) noexcept
{
    std::shared_ptr<Instance> target = find(instance);
    if (!target)
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    target->post([newState](const LyncPluginCallbacks& callbacks) {
        if (callbacks.stateChanged)
            callbacks.stateChanged(callbacks.context, newState);
    });
    return LYNC_PLUGIN_OK;
}

// Bypasses the queue, so it reports even while the worker is stuck in a callback. The two may then
// run in the program at the same time.
FAKE_EXPORT int32_t FakeLyncChangeStateHere(int32_t instance, int32_t newState) noexcept
{
    std::shared_ptr<Instance> target = find(instance);
    if (!target)
        return LYNC_PLUGIN_UNKNOWN_INSTANCE;
    const LyncPluginCallbacks& callbacks = target->callbacks();
    if (callbacks.stateChanged)
        callbacks.stateChanged(callbacks.context, newState);
    return LYNC_PLUGIN_OK;
}

// Null outputs are skipped. A result of 0 means no presence has been set yet.
FAKE_EXPORT int32_t FakeLyncLastPresence(int32_t* id, int32_t* type, int32_t* denyAutoPresence, char* name,
                                         size_t capacity) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    if (id)
        *id = state().presenceId;
    if (type)
        *type = state().presenceType;
    if (denyAutoPresence)
        *denyAutoPresence = state().deny;
    if (name && capacity > 0) {
        // One byte is kept for the terminator: "Lunch" with capacity 4 is returned as "Lun".
        const size_t length = std::min(capacity - 1, state().presenceName.size());
        std::memcpy(name, state().presenceName.data(), length);
        name[length] = '\0';
    }
    return state().updates;
}

FAKE_EXPORT size_t FakeLyncLogPath(char* buffer, size_t capacity) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    if (buffer && capacity > 0) {
        const size_t length = std::min(capacity - 1, state().logPath.size());
        std::memcpy(buffer, state().logPath.data(), length);
        buffer[length] = '\0';
    }
    // The full length even when the copy was cut: a 20-byte path with capacity 8 copies 7 bytes
    // and returns 20. A null buffer just asks for the length.
    return state().logPath.size();
}

// A release that is being held no longer counts, as its entry is already erased.
FAKE_EXPORT int32_t FakeLyncOpenInstances(void) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return static_cast<int32_t>(state().instances.size());
}

FAKE_EXPORT int32_t FakeLyncWaitSlowCall(int32_t timeoutMs) noexcept
{
    std::unique_lock<std::mutex> lock(state().mutex);
    // Returns at once if a slow call is already running; a timeout of 0 just polls.
    return state().slowChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return state().slowRunning; })
               ? 1
               : 0;
}

FAKE_EXPORT void FakeLyncFinishSlowCall(void) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().slowFinished = true;
    state().slowChanged.notify_all();
}

// Applies to updates that have not yet read the delay; one already sleeping keeps its old value.
FAKE_EXPORT void FakeLyncSetPresenceDelay(int32_t delayMs) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().presenceDelayMs = delayMs;
}

FAKE_EXPORT void FakeLyncHoldPresenceUpdates(int32_t hold) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().holdUpdates = hold != 0;
    // Wakes the blocked updates so that they test the flag again; without it they would sleep
    // until their time limit.
    state().holdChanged.notify_all();
}

FAKE_EXPORT int32_t FakeLyncWaitHeldPresenceUpdate(int32_t timeoutMs) noexcept
{
    std::unique_lock<std::mutex> lock(state().mutex);
    return state().holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [] { return state().heldUpdates > 0; })
               ? 1
               : 0;
}

FAKE_EXPORT void FakeLyncHoldReleases(int32_t hold) noexcept
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().holdReleases = hold != 0;
    state().holdChanged.notify_all();
}

// A result of 1 means a release has erased its instance but has not yet stopped its thread.
FAKE_EXPORT int32_t FakeLyncWaitHeldRelease(int32_t timeoutMs) noexcept
{
    std::unique_lock<std::mutex> lock(state().mutex);
    return state().holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [] { return state().heldReleases > 0; })
               ? 1
               : 0;
}
