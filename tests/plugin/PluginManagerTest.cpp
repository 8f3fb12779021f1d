/*
 * Drives PluginManager against fake plug-in libraries, from reading the settings store to calls,
 * callbacks, release and unloading. The manager scans the store in its constructor, so entries
 * must be written before it is built; some tests call loadPlugin() directly instead. Tests steer
 * the plug-in through extra exports fetched with hook(), and collect what its callbacks deliver in
 * mailboxes, because those calls come from other threads. Refusals and contained failures are
 * checked through the recorded application log.
 */
#include "app/core/PluginManager.h"

#include "app/core/LyncPluginApi.h"
#include "fakeplugin/FakeLyncPluginControl.h"
#include "platform/DynamicLibrary.h"
#include "Shared/Util/QtUtilities.h"
#include "support/AppLogRecorder.h"
#include "support/Mailbox.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString FakePath = QStringLiteral(FAKE_LYNC_PLUGIN_PATH);
const QString WrongVersionPath = QStringLiteral(FAKE_LYNC_PLUGIN_WRONG_VERSION_PATH);
const QString NoCustomPresencesPath = QStringLiteral(FAKE_LYNC_PLUGIN_NO_CUSTOM_PRESENCES_PATH);

// What the plug-in's callbacks delivered, and on which thread. Declared
// before the manager, so the plug-in's threads have ended before it goes.
struct CallbackRecord
{
    void presence(const PresenceInfo& presence)
    {
        // The thread goes in before the value: once a test has waited for the value, the thread
        // that delivered it is recorded too.
        threads.put(std::this_thread::get_id());
        presences.put(presence);
    }
    void state(int value)
    {
        threads.put(std::this_thread::get_id());
        states.put(value);
    }

    Mailbox<PresenceInfo> presences;
    Mailbox<int> states;
    Mailbox<std::thread::id> threads;
};

class PluginManagerTest : public testing::Test
{
protected:
    // Clears the user settings before each test, so a manager finds only the plug-ins that test
    // has added.
    void SetUp() override
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->clear();
    }

    // Writes one store entry. The id is a QVariant so that a test can store it as a number or as
    // text.
    static void addToStore(const QString& name, const QVariant& id, const QString& path)
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
        settings->setValue("Plugins/" + name + "/Id", id);
        settings->setValue("Plugins/" + name + "/Path", path);
    }

    // Fetches one of the fake plug-in's control functions from the library the manager has loaded
    // as plug-in 1. The result is null if nothing is loaded or the symbol is missing, and it may
    // be called only while the library stays loaded.
    template <typename Fn> static Fn hook(const PluginManager& manager, const char* name)
    {
        const platform::DynamicLibrary* module = manager.getPluginModule(1);
        void* address = module ? module->symbol(name) : nullptr;
        Fn function = nullptr;
        // Copying the bytes turns the object pointer into a function pointer without a cast that
        // standard C++ supports only conditionally.
        std::memcpy(&function, &address, sizeof function);
        return function;
    }

    // The callbacks keep a reference to the mailbox, so it must outlive the instance; the tests
    // declare it before the manager.
    int newInstance(PluginManager& manager, CallbackRecord& mailbox)
    {
        return manager.getLyncInstance([&mailbox](const PresenceInfo& p) { mailbox.presence(p); },
                                       [&mailbox](int s) { mailbox.state(s); });
    }

    AppLogRecorder m_log;
};

} // namespace

TEST_F(PluginManagerTest, LoadsTheFirstChatClientPluginOfTheStore)
{
    addToStore("A", 2, "/opt/other/plugin.so");
    addToStore("B", QString("1"), FakePath); // Id as text loads like the number
    addToStore("C", 1, WrongVersionPath);
    PluginManager manager;

    // An id that is not supported is logged as 0, not as the 2 from the store.
    EXPECT_TRUE(m_log.contains("PluginManager::PluginManager; pluginId=0, path=/opt/other/plugin.so"));
    // Only A is refused. C would be loadable by its id but is never reached, because B has already
    // been loaded.
    EXPECT_EQ(m_log.count("PluginManager::PluginManager; unsupported plugin"), 1u);
    EXPECT_TRUE(m_log.contains("PluginManager::PluginManager; pluginId=1, path=" + FakePath.toStdString()));
    EXPECT_TRUE(m_log.contains("PluginManager::loadPlugin; plugin loaded=1, plugins size()=1"));
    EXPECT_FALSE(m_log.contains(WrongVersionPath.toStdString())); // the scan stopped at B

    EXPECT_TRUE(manager.isPluginLoaded(1));
    EXPECT_TRUE(m_log.contains("PluginManager::isPluginLoaded; plugin loaded=1"));
    EXPECT_FALSE(manager.isPluginLoaded(2));
    EXPECT_TRUE(m_log.contains("PluginManager::isPluginLoaded; no plugin found=2"));
    const PluginInfo info = manager.getPluginInfo(1);
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(info.name, "B");
    EXPECT_EQ(info.path, FakePath);
    // An unknown plug-in gives a description with id 0, which isSupportedPluginId() rejects.
    EXPECT_EQ(manager.getPluginInfo(2).id, 0);
    EXPECT_TRUE(PluginManager::isSupportedPluginId(1));
    EXPECT_FALSE(PluginManager::isSupportedPluginId(0));
}

TEST_F(PluginManagerTest, RefusesPluginsItMustNotLoad)
{
    const struct
    {
        QString path;
        std::string logged;
    } cases[] = {
        {"libfakelyncplugin.so", "PluginManager::loadPlugin; plugin path is not absolute=libfakelyncplugin.so"},
        {"", "PluginManager::loadPlugin; plugin path is not absolute="},
        {"/nonexistent/libfakelyncplugin.so",
         "Error: file=PluginManager ,function=PluginManager::loadPlugin , line=44"},
        {WrongVersionPath, "PluginManager::loadPlugin; plugin version mismatch=99"},
    };
    for (const auto& c : cases) {
        // Each case has its own recorder, so the counts below are not mixed with the lines of
        // earlier cases.
        AppLogRecorder log;
        PluginManager manager;
        manager.loadPlugin(PluginInfo{1, "Lync", c.path});
        EXPECT_TRUE(log.contains(c.logged)) << c.path.toStdString();
        EXPECT_FALSE(manager.isPluginLoaded(1)) << c.path.toStdString();
        EXPECT_EQ(manager.getPluginModule(1), nullptr);
        // Without a plug-in every export gives its empty result, silently.
        EXPECT_EQ(manager.getLyncInstance({}, {}), 0);
        EXPECT_TRUE(manager.resolvePhoneNumber(1, L"sip:alice@example.com").empty());
        EXPECT_TRUE(manager.getCustomPresences(1).empty());
        manager.updateLyncPresence(1, PresenceInfo(3500, L"Free", 0), false);
        manager.releaseLyncInstance(1);
        // Only the missing file logs an error line, and just once, from loadPlugin. The calls made
        // since then must not have added another.
        EXPECT_EQ(log.count("Error: file=PluginManager ,function=PluginManager::"),
                  c.logged.rfind("Error:", 0) == 0 ? 1u : 0u)
            << c.path.toStdString();
        manager.freePlugin(1);
        EXPECT_TRUE(log.contains("PluginManager::freePlugin; no plugin found=1"));
    }
}

TEST_F(PluginManagerTest, CallsEveryExportOfThePlugin)
{
    addToStore("Lync", 1, FakePath);
    CallbackRecord mailbox;
    // The log path is given in Windows style. The plug-in has to receive it with %APPDATA%
    // replaced by the XDG data folder, as checked below.
    PluginManager manager(L"%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log");
    const int instance = newInstance(manager, mailbox);
    ASSERT_NE(instance, 0);

    char logPath[512] = {};
    hook<FakeLyncLogPathFn>(manager, FAKE_LYNC_LOG_PATH)(logPath, sizeof logPath);
    EXPECT_EQ(std::string(logPath),
              qgetenv("XDG_DATA_HOME").toStdString() + "/Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log");

    const auto bob = manager.resolvePhoneNumber(instance, L"sip:bob@example.com");
    ASSERT_EQ(bob.size(), 3u);
    EXPECT_EQ(bob[0].type, 0);
    EXPECT_EQ(bob[0].number, L"201");
    EXPECT_EQ(bob[1].type, 1);
    EXPECT_EQ(bob[1].number, L"+491701234567");
    EXPECT_EQ(bob[2].type, 2);
    // The umlaut shows that the wide address survives the conversion on its way into the plug-in;
    // a damaged one would find no number.
    const auto jorg = manager.resolvePhoneNumber(instance, L"sip:j\u00f6rg@example.com");
    ASSERT_EQ(jorg.size(), 1u);
    EXPECT_EQ(jorg[0].type, 3);
    EXPECT_EQ(jorg[0].number, L"555");
    EXPECT_TRUE(manager.resolvePhoneNumber(instance, L"sip:nobody@example.com").empty());

    const auto presences = manager.getCustomPresences(instance);
    ASSERT_EQ(presences.size(), 3u);
    EXPECT_EQ(presences[0].id, 1);
    EXPECT_EQ(presences[0].name, L"In a meeting");
    EXPECT_EQ(presences[2].name, L"D\u00e9jeuner");
    EXPECT_EQ(presences[2].type, 1);

    manager.updateLyncPresence(instance, PresenceInfo(6500, L"Besch\u00e4ftigt", 0), true);
    int32_t id = 0, type = -1, deny = 0;
    char name[64] = {};
    // Reads back what the plug-in received. The start values differ from the expected ones, so a
    // field left unwritten is noticed.
    EXPECT_EQ(hook<FakeLyncLastPresenceFn>(manager, FAKE_LYNC_LAST_PRESENCE)(&id, &type, &deny, name, sizeof name), 1);
    EXPECT_EQ(id, 6500);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(deny, 1);
    EXPECT_EQ(QString::fromUtf8(name), QString::fromWCharArray(L"Besch\u00e4ftigt"));
    // No echo: a state change queued after the update arrives with nothing before it.
    ASSERT_EQ(hook<FakeLyncChangeStateFn>(manager, FAKE_LYNC_CHANGE_STATE)(instance, 3), LYNC_PLUGIN_OK);
    // Waiting for the state makes the next check meaningful: an echoed presence would have been
    // delivered before it. An empty mailbox without this wait could just mean that it was too
    // early.
    ASSERT_TRUE(mailbox.states.waitFor(1));
    EXPECT_TRUE(mailbox.presences.values().empty());

    const auto openInstances = hook<FakeLyncOpenInstancesFn>(manager, FAKE_LYNC_OPEN_INSTANCES);
    // The library stays loaded after the instance is released, so this pointer can still be called
    // for the second count.
    EXPECT_EQ(openInstances(), 1);
    manager.releaseLyncInstance(instance);
    EXPECT_EQ(openInstances(), 0);
    EXPECT_FALSE(m_log.contains("plugin error="));
}

TEST_F(PluginManagerTest, CallbacksComeFromThePluginsThreadUntilRelease)
{
    addToStore("Lync", 1, FakePath);
    CallbackRecord mailbox;
    PluginManager manager;
    const int instance = newInstance(manager, mailbox);
    ASSERT_NE(instance, 0);
    const auto userSets = hook<FakeLyncUserSetsPresenceFn>(manager, FAKE_LYNC_USER_SETS_PRESENCE);
    const auto changeState = hook<FakeLyncChangeStateFn>(manager, FAKE_LYNC_CHANGE_STATE);

    ASSERT_EQ(userSets(instance, 3500, "Free", 0), LYNC_PLUGIN_OK);
    ASSERT_EQ(changeState(instance, 4), LYNC_PLUGIN_OK);
    ASSERT_TRUE(mailbox.presences.waitFor(1));
    ASSERT_TRUE(mailbox.states.waitFor(1));
    EXPECT_EQ(mailbox.presences.values()[0].id, 3500);
    EXPECT_EQ(mailbox.presences.values()[0].name, L"Free");
    EXPECT_EQ(mailbox.states.values(), std::vector<int>{4});
    // Both callbacks record their thread, and neither may have run on the test's own.
    for (const auto& thread : mailbox.threads.values())
        EXPECT_NE(thread, std::this_thread::get_id());

    manager.releaseLyncInstance(instance);
    // The plug-in itself no longer knows the instance, so the event is refused at its entry and
    // not merely dropped by the manager.
    EXPECT_EQ(userSets(instance, 3500, "Free", 0), LYNC_PLUGIN_UNKNOWN_INSTANCE);
    // Releasing what is not there is logged, never thrown.
    manager.releaseLyncInstance(0);
    EXPECT_TRUE(m_log.contains("PluginManager::releaseLyncInstance; plugin error=-1, instance=0"));
}

TEST_F(PluginManagerTest, ReleaseWaitsForARunningCallbackAndDropsLaterOnes)
{
    addToStore("Lync", 1, FakePath);
    std::promise<void> entered;
    std::promise<void> leave;
    std::shared_future<void> mayLeave = leave.get_future().share();
    std::once_flag left;
    // A promise can be set only once and a second set_value() throws. This is called in the test
    // body and again by the exit guard, hence call_once.
    const auto letGo = [&] { std::call_once(left, [&] { leave.set_value(); }); };
    Mailbox<int> states;
    PluginManager manager;
    // However the test ends, the callback is let go before the manager waits for it.
    struct AtExit
    {
        std::function<void()> run;
        ~AtExit() { run(); }
    };
    // Declared after the manager and therefore destroyed before it, while the promise and the flag
    // it uses still exist.
    const AtExit letGoAtExit{letGo};
    // A value no real state here uses, so the probes can be taken out of the result at the end.
    constexpr int Probe = 99;
    const int instance = manager.getLyncInstance({}, [&](int state) {
        states.put(state);
        // Only state 1 blocks. It is sent once, which matters because entered can be set only
        // once.
        if (state == 1) {
            entered.set_value();
            mayLeave.wait();
        }
    });
    ASSERT_NE(instance, 0);
    const auto changeState = hook<FakeLyncChangeStateFn>(manager, FAKE_LYNC_CHANGE_STATE);
    const auto changeStateHere = hook<FakeLyncChangeStateHereFn>(manager, FAKE_LYNC_CHANGE_STATE_HERE);
    ASSERT_EQ(changeState(instance, 1), LYNC_PLUGIN_OK);
    // This state is queued behind the blocked callback, so it is still undelivered when the
    // release begins.
    ASSERT_EQ(changeState(instance, 4), LYNC_PLUGIN_OK);
    // From here on the callback is known to be running, so the release below has something to wait
    // for.
    ASSERT_EQ(entered.get_future().wait_for(10s), std::future_status::ready);

    std::atomic<bool> letGoBeforeReturn{false};
    std::atomic<bool> wasLetGo{false};
    auto release = std::async(std::launch::async, [&] {
        manager.releaseLyncInstance(instance);
        // Copies the flag right after the release has returned. A release that did not wait would
        // find it still false.
        wasLetGo = letGoBeforeReturn.load();
    });
    // The release disarms the callbacks first: from then on a state given
    // on this thread no longer arrives.
    ASSERT_TRUE(waitUntil([&] {
        // Each round sends a probe and compares the counts. While callbacks are armed the probe
        // adds one entry; the first round without a new entry shows that the release has disarmed
        // them.
        const size_t before = states.values().size();
        changeStateHere(instance, Probe);
        return states.values().size() == before;
    }));
    // Set before the callback is let go. In the other order the release could return in between
    // and read false although it had waited.
    letGoBeforeReturn = true;
    letGo();
    ASSERT_EQ(release.wait_for(10s), std::future_status::ready);
    // The callback still ran, so the release cannot have returned before it was let go.
    EXPECT_TRUE(wasLetGo.load());
    // The second state came after the release began.
    std::vector<int> delivered = states.values();
    // Probes sent before the disarming were delivered, and their number depends on timing, so they
    // are removed before the comparison.
    delivered.erase(std::remove(delivered.begin(), delivered.end(), Probe), delivered.end());
    EXPECT_EQ(delivered, std::vector<int>{1});
}

TEST_F(PluginManagerTest, FailuresInsideThePluginReachTheCallerAsExceptions)
{
    addToStore("Lync", 1, FakePath);
    CallbackRecord mailbox;
    PluginManager manager;
    const int instance = newInstance(manager, mailbox);
    ASSERT_NE(instance, 0);
    // Caught by hand instead of with EXPECT_THROW, because the text with the plug-in's error code
    // is checked too.
    try {
        manager.resolvePhoneNumber(instance, L"sip:fail@example.com");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "PluginManager::resolvePhoneNumber; plugin error=-3");
    }
    // Adding 100 gives an id that was not handed out in this test, so the plug-in reports an error
    // and the manager throws.
    EXPECT_THROW(manager.getCustomPresences(instance + 100), std::runtime_error);
    EXPECT_THROW(manager.updateLyncPresence(instance + 100, PresenceInfo(), false), std::runtime_error);

    // A callback that throws is contained on the plug-in's side of the guard.
    const int throwing = manager.getLyncInstance({}, [&](int state) {
        // Recorded before the throw, so the test can wait for a callback that never returns
        // normally.
        mailbox.state(state);
        throw std::runtime_error("controller gone");
    });
    ASSERT_EQ(hook<FakeLyncChangeStateFn>(manager, FAKE_LYNC_CHANGE_STATE)(throwing, 4), LYNC_PLUGIN_OK);
    ASSERT_TRUE(mailbox.states.waitFor(1));
    // The release waits for a running callback, so the failure has been logged by the time the log
    // is read.
    manager.releaseLyncInstance(throwing);
    EXPECT_TRUE(m_log.contains("PluginManager::stateChanged; callback failed=controller gone"));

    hook<FakeLyncFailNextCreateFn>(manager, FAKE_LYNC_FAIL_NEXT_CREATE)();
    // A failed creation is reported as instance 0, not as an exception.
    EXPECT_EQ(newInstance(manager, mailbox), 0);
    manager.releaseLyncInstance(instance);
}

TEST_F(PluginManagerTest, MissingExportIsReportedOnEveryCall)
{
    PluginManager manager;
    // The library loads although an export is missing; the gap shows only when that export is
    // called.
    manager.loadPlugin(PluginInfo{1, "Lync", NoCustomPresencesPath});
    ASSERT_TRUE(manager.isPluginLoaded(1));
    EXPECT_TRUE(manager.getCustomPresences(1).empty());
    EXPECT_TRUE(manager.getCustomPresences(1).empty());
    // Two calls give two log lines, so the failed lookup is not silenced after the first time.
    EXPECT_EQ(m_log.count("Error: file=PluginManager ,function=PluginManager::getCustomPresences , line=135"), 2u);
}

TEST_F(PluginManagerTest, UnloadWaitsForARunningCallAndReleasesOpenInstances)
{
    addToStore("Lync", 1, FakePath);
    CallbackRecord mailbox;
    PluginManager manager;
    const int instance = newInstance(manager, mailbox);
    ASSERT_NE(instance, 0);
    // Fetched before the unload starts, since afterwards the manager may no longer give out the
    // module.
    const auto waitSlowCall = hook<FakeLyncWaitSlowCallFn>(manager, FAKE_LYNC_WAIT_SLOW_CALL);
    const auto finishSlowCall = hook<FakeLyncFinishSlowCallFn>(manager, FAKE_LYNC_FINISH_SLOW_CALL);
    // A copy, taken while the plug-in is still loaded, because the reload at the end needs the
    // name and path.
    const PluginInfo saved = manager.getPluginInfo(1);

    auto resolve =
        std::async(std::launch::async, [&] { return manager.resolvePhoneNumber(instance, L"sip:slow@example.com"); });
    // Returns 1 once the slow call is inside the plug-in, so the unload cannot start before it.
    ASSERT_EQ(waitSlowCall(10000), 1);
    std::atomic<bool> unloading{false};
    std::atomic<bool> finishedBeforeReturn{false};
    std::atomic<bool> wasFinished{false};
    auto unload = std::async(std::launch::async, [&] {
        unloading = true;
        manager.freePlugin(1);
        // The same order as in the release test: the flag is set before the slow call is allowed
        // to end, so true here means that freePlugin() returned only afterwards.
        wasFinished = finishedBeforeReturn.load();
    });
    ASSERT_TRUE(waitUntil([&] { return unloading.load(); }));
    finishedBeforeReturn = true;
    finishSlowCall();
    ASSERT_EQ(resolve.wait_for(10s), std::future_status::ready);
    const auto numbers = resolve.get();
    ASSERT_EQ(numbers.size(), 1u);
    // The interrupted lookup still delivers its complete result although the unload was requested
    // meanwhile.
    EXPECT_EQ(numbers[0].number, L"999");
    ASSERT_EQ(unload.wait_for(10s), std::future_status::ready);
    // The call was still inside the plug-in, so its code had to stay mapped until it finished.
    EXPECT_TRUE(wasFinished.load());

    EXPECT_TRUE(m_log.contains("PluginManager::freePlugin; releasing open instance=" + std::to_string(instance)));
    EXPECT_TRUE(m_log.contains("PluginManager::freePlugin; plugin unloaded=1"));
    EXPECT_FALSE(manager.isPluginLoaded(1));
    // With no plug-in loaded, the old instance number gives an empty result; an unknown instance
    // of a loaded plug-in would throw.
    EXPECT_TRUE(manager.resolvePhoneNumber(instance, L"sip:alice@example.com").empty());

    // A reload with the saved description works like the first load.
    manager.loadPlugin(saved);
    ASSERT_TRUE(manager.isPluginLoaded(1));
    // The old instance ended with the unload, so a new one has to be created before numbers can be
    // resolved again.
    const int again = newInstance(manager, mailbox);
    ASSERT_NE(again, 0);
    EXPECT_EQ(manager.resolvePhoneNumber(again, L"sip:alice@example.com").size(), 1u);
}
