#include "app/DeviceBinder.h"

#include "support/AppLogRecorder.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace {

// A binding that waits until the test lets it end, recording each device.
class HeldBinding
{
public:
    bool bind(const QString& device)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_devices.push_back(device);
            m_entered.notify_all();
            m_release.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        }
        return true;
    }
    bool waitEntered(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_entered.wait_for(lock, std::chrono::seconds(10), [&] { return m_devices.size() >= count; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_release.notify_all();
    }
    std::vector<QString> devices()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_devices;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_entered;
    std::condition_variable m_release;
    bool m_released = false;
    std::vector<QString> m_devices;
};

} // namespace

// Bindings asked for much faster than the server answers: at most the bound
// wait, the oldest giving way with one line, and once the running one ends
// the newest are bound in their order.
TEST(DeviceBinderTest, WaitingBindingsAreBoundedAndTheNewestRun)
{
    AppLogRecorder log;
    HeldBinding held;
    DeviceBinder binder([&held](const QString&, const QString& device, QString*) { return held.bind(device); });
    binder.request("agent", "d0");
    ASSERT_TRUE(held.waitEntered(1));

    const int flood = 1000;
    for (int i = 1; i <= flood; ++i)
        binder.request("agent", QStringLiteral("d%1").arg(i));
    EXPECT_TRUE(binder.isBusy());
    EXPECT_EQ(log.count("DeviceBinder::request; bindings waiting at the bound (16 bindings, 65536 bytes), the binding "
                        "of type=agent, device=d1 is left out; more are left out without a line until half are done"),
              1u);
    EXPECT_EQ(log.count("bindings waiting at the bound"), 1u);

    held.release();
    ASSERT_TRUE(waitUntil([&binder] { return !binder.isBusy(); }));
    std::vector<QString> expected{"d0"};
    for (int i = flood - int(DeviceBinder::QueueLimits.entries) + 1; i <= flood; ++i)
        expected.push_back(QStringLiteral("d%1").arg(i));
    EXPECT_EQ(held.devices(), expected);

    // Ordinary use afterwards.
    binder.request("agent", "after");
    ASSERT_TRUE(waitUntil([&binder] { return !binder.isBusy(); }));
    EXPECT_EQ(held.devices().back(), "after");
    binder.stop();
}
