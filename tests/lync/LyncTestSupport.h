#pragma once

#include "app/core/PhoneCollection.h"
#include "app/core/PluginManager.h"
#include "fakeplugin/FakeLyncPluginControl.h"
#include "platform/DynamicLibrary.h"
#include "support/Mailbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lynctest {

// The fake plug-in is built beside the test binaries.
inline QString fakePluginPath()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/libfakelyncplugin.so"))
        .absoluteFilePath();
}

inline PluginInfo fakePluginInfo()
{
    PluginInfo info;
    info.id = 1;
    info.name = QStringLiteral("fake");
    info.path = fakePluginPath();
    return info;
}

// A test hook of the loaded fake plug-in.
template <typename Fn> Fn hook(const PluginManager& manager, const char* name)
{
    const platform::DynamicLibrary* module = manager.getPluginModule(1);
    void* address = module ? module->symbol(name) : nullptr;
    Fn function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The presence the fake was last given and how many it was given.
struct FakePresence
{
    int updates = 0;
    int id = 0;
    int type = 0;
    int deny = 0;
    std::string name;
};

inline FakePresence lastFakePresence(const PluginManager& manager)
{
    FakePresence result;
    char name[256] = {};
    auto last = hook<FakeLyncLastPresenceFn>(manager, FAKE_LYNC_LAST_PRESENCE);
    if (!last)
        return result;
    int32_t id = 0, type = 0, deny = 0;
    result.updates = last(&id, &type, &deny, name, sizeof name);
    result.id = id;
    result.type = type;
    result.deny = deny;
    result.name = name;
    return result;
}

// Holds the fake's UpdateLyncPresence calls while it lives: each blocks
// until the holder goes (a failed test lets go too).
class HeldPresenceUpdates
{
public:
    explicit HeldPresenceUpdates(const PluginManager& manager)
        : m_hold(hook<FakeLyncHoldPresenceUpdatesFn>(manager, FAKE_LYNC_HOLD_PRESENCE_UPDATES))
        , m_waitHeld(hook<FakeLyncWaitHeldPresenceUpdateFn>(manager, FAKE_LYNC_WAIT_HELD_PRESENCE_UPDATE))
    {
        if (m_hold)
            m_hold(1);
    }
    ~HeldPresenceUpdates() { letGo(); }
    HeldPresenceUpdates(const HeldPresenceUpdates&) = delete;
    HeldPresenceUpdates& operator=(const HeldPresenceUpdates&) = delete;

    // A call is blocked in the fake now.
    bool waitForHeldCall(int timeoutMs = 10000) { return m_waitHeld && m_waitHeld(timeoutMs) == 1; }
    void letGo()
    {
        if (m_hold)
            m_hold(0);
    }

private:
    FakeLyncHoldPresenceUpdatesFn m_hold;
    FakeLyncWaitHeldPresenceUpdateFn m_waitHeld;
};

inline std::vector<std::wstring> numbersOf(const PhoneCollection& phones)
{
    std::vector<std::wstring> numbers;
    for (const auto& phone : phones)
        numbers.push_back(phone.number);
    return numbers;
}

} // namespace lynctest
