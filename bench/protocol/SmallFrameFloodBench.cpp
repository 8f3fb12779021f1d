// A server floods 64 KiB events while the dispatch thread is held in a slow
// handler: the dispatch queue fills to its 64 MiB bound and reading waits
// (the rest stays with the server), then it drains and the rest follows. Each
// frame is too small to be given back to the system on its own; the heap is
// trimmed once the queue that held them has drained. Resident memory at the
// peak and once the queue has drained, beside a plain OpenSSL client that
// reads the same bytes and keeps none of them.
#include "../ResidentMemory.h"
#include "FloodResident.h"
#include "LoopbackTlsServer.h"

#include "platform/HeapTrim.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/LogLine.h"
#include "Shared/Util/LogBase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>

namespace {

// Past the queue's 64 MiB: it fills, the rest waits.
constexpr int FramesPerFlood = 1100;
constexpr size_t FrameBody = 64 * 1024 - 64;

std::string floodFrame()
{
    return MakeFrame(
        "<DeliveredEvent><callID>4711</callID><pad>" + std::string(FrameBody, 'x') + "</pad></DeliveredEvent>", 9999);
}

// Holds the dispatch thread in the marker event's handler until released.
class Hold
{
public:
    void arm(std::shared_future<void> release, std::promise<void>* held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release = std::move(release);
        m_held = held;
    }
    void handle()
    {
        std::shared_future<void> release;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_held)
                return;
            m_held->set_value();
            m_held = nullptr;
            release = m_release;
        }
        release.wait_for(std::chrono::minutes(2));
    }

private:
    std::mutex m_mutex;
    std::shared_future<void> m_release;
    std::promise<void>* m_held = nullptr;
};

// The protocol log, watched for one line: the queue is full and reading
// waits, or the end of the flood is routed.
class EndWatch : public LogBase
{
public:
    void arm(std::promise<void>* seen, std::string text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen = seen;
        m_text = std::move(text);
    }
    LogBase& operator<<(const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_text.empty() || message.find(m_text) == std::string::npos)
            return *this;
        if (m_seen)
            m_seen->set_value();
        m_seen = nullptr;
        return *this;
    }

private:
    std::mutex m_mutex;
    std::promise<void>* m_seen = nullptr;
    std::string m_text;
};

// Tells when the dispatch queue gave the heap back after draining.
class Trims
{
public:
    void arm(std::promise<void>* trimmed)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_trimmed = trimmed;
    }
    void trim()
    {
        platform::HeapTrim::release();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_trimmed)
            m_trimmed->set_value();
        m_trimmed = nullptr;
    }

private:
    std::mutex m_mutex;
    std::promise<void>* m_trimmed = nullptr;
};

// The heap's limits as the program has them once a large frame has come
// and gone (HeapTrim fixes them): a frame's room comes from the heap.
void fixHeapLimits()
{
    platform::HeapTrim::release();
}

void BM_SmallFrameFlood(benchmark::State& state)
{
    fixHeapLimits();
    LoopbackTlsServer server;
    Hold hold;
    Trims trims;
    CstaHandlerTable table;
    table.slot<EventSlot::UploadAllLog>() = [&] { hold.handle(); };
    ConnectorOptions options;
    options.dispatchQueueTrim = [&] { trims.trim(); };
    Connector connector(server.address(), true, table, false, options);
    std::promise<int> connected;
    connector.StartWithReport([&](int code) { connected.set_value(code); });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string marker = MakeFrame("<UploadAllLogEvent/>", 9999);
    EndWatch endWatch;
    LogLine::installSink(&endWatch);
    bench::FloodResident resident;
    for (auto _ : state) {
        state.PauseTiming();
        resident.before = bench::residentMiB();
        std::promise<void> release;
        std::promise<void> held;
        std::promise<void> trimmed;
        std::promise<void> full;
        std::promise<void> routed;
        hold.arm(release.get_future().share(), &held);
        trims.arm(&trimmed);
        endWatch.arm(&full, "reading from the server waits");
        server.send(marker);
        if (held.get_future().wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            state.SkipWithError("the dispatch thread was not held");
            break;
        }
        server.send(floodFrame(), FramesPerFlood);
        bench::resetPeakResident();
        state.ResumeTiming();
        const bool filled = full.get_future().wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        endWatch.arm(&routed, "Answer nobody waits for, dropped <4321>");
        release.set_value();
        const bool sent = server.waitUntilSent();
        // Routed in order: once the answer nobody waits for behind the flood
        // is dropped, every frame of the flood is queued too.
        server.send(MakeFrame("<end/>", 4321));
        const bool ended = routed.get_future().wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        if (!filled || !sent || !ended ||
            trimmed.get_future().wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            state.SkipWithError("the queue did not drain");
            break;
        }
        resident.sample(state);
    }
    resident.report(state);
    connector.Stop();
    LogLine::installSink(nullptr);
}
BENCHMARK(BM_SmallFrameFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SmallFrameFlood_Baseline(benchmark::State& state)
{
    fixHeapLimits();
    bench::plainFloodBaseline(state, floodFrame(), FramesPerFlood);
}
BENCHMARK(BM_SmallFrameFlood_Baseline)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
