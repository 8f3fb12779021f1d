// Event frames carried from the server to the dispatch thread through a
// Connector over loopback TLS (framed, routed, logged, root element read),
// beside the same bytes read by a plain OpenSSL client with no library code.
#include "platform/TcpSocket.h"
#include "ProgramFileLog.h"
#include "protocol/connector/Connector.h"
#include "protocol/xml/LogLine.h"
#include "Shared/Util/LogBase.h"

#include "LoopbackTlsServer.h"
#include "PlainTlsClient.h"
#include "protocol/connector/Frame.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

namespace {

constexpr int FramesPerBatch = 1000;

// Joins FramesPerBatch equal frames into one string, so that one send carries them all. bodySize
// is the padding alone: the tags and the call id add 65 characters, so 100 gives a body of 165.
std::string eventBatch(size_t bodySize)
{
    std::string batch;
    const std::string body =
        "<DeliveredEvent><callID>4711</callID><pad>" + std::string(bodySize, 'x') + "</pad></DeliveredEvent>";
    for (int i = 0; i < FramesPerBatch; ++i)
        batch += MakeFrame(body, 9999);
    return batch;
}

// Counts the dispatch thread's line for each event frame it handles, and
// hands every line on to the program's file log when there is one.
class CountingSink : public LogBase
{
public:
    explicit CountingSink(LogBase* next)
        : m_next(next)
    {}
    LogBase& operator<<(const std::string& message) override
    {
        // The line is passed on before it is counted, so with a log the wait ends only after the
        // log was handed each counted line, and that cost falls within the timing. m_next is null
        // without a log.
        if (m_next)
            *m_next << message;
        // The prefix is 21 characters long and ends in the id that eventBatch gives its frames.
        // compare() clamps to a shorter message, which then simply does not match.
        if (message.compare(0, 21, "Async Response <9999>") == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (++m_count >= m_target)
                m_reached.notify_all();
        }
        return *this;
    }
    // Must come before the batch is sent: the reset would wipe out frames already counted, and
    // wait() would then run into its time-out.
    void expect(int target)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = 0;
        m_target = target;
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_reached.wait_for(lock, std::chrono::seconds(30), [&] { return m_count >= m_target; });
    }

private:
    LogBase* const m_next;
    std::mutex m_mutex;
    std::condition_variable m_reached;
    int m_count = 0;
    int m_target = 0;
};

void BM_ConnectorThroughput(benchmark::State& state, bool withLog)
{
    LoopbackTlsServer server;
    CountingSink sink(withLog ? &bench::ProgramFileLog::instance() : nullptr);
    // Installed before the Connector exists and, after a full run, removed once the inner block
    // has destroyed it. The sink is declared outside that block so that it outlives the dispatch
    // thread writing to it.
    LogLine::installSink(&sink);
    {
        Connector connector(server.address(), true, CstaHandlerTable(), false);
        std::promise<int> connected;
        connector.StartWithReport([&](int code) { connected.set_value(code); });
        if (connected.get_future().get() != 0) {
            state.SkipWithError("no connection");
            LogLine::installSink(nullptr);
            return;
        }
        const std::string batch = eventBatch(static_cast<size_t>(state.range(0)));
        for (auto _ : state) {
            sink.expect(FramesPerBatch);
            server.send(batch);
            // Once all 1000 lines are in, the server has also taken the batch, so the next send
            // cannot overwrite one still waiting in its slot.
            if (!sink.wait()) {
                state.SkipWithError("frames lost");
                break;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
        state.SetItemsProcessed(state.iterations() * FramesPerBatch);
        connector.Stop();
    }
    LogLine::installSink(nullptr);
}
// Wall-clock time, because the work happens on other threads while this one sleeps in wait().
BENCHMARK_CAPTURE(BM_ConnectorThroughput, NoLog, false)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConnectorThroughput, FileLog, true)->Arg(100)->Arg(1000)->UseRealTime();

void BM_ConnectorThroughput_Baseline(benchmark::State& state)
{
    LoopbackTlsServer server;
    PlainTlsClient client;
    if (!client.connect(server.port())) {
        state.SkipWithError(client.error());
        return;
    }
    // The same bytes as above, awaited by their number only; no frame is parsed.
    const std::string batch = eventBatch(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        server.send(batch);
        if (!client.read(batch.size())) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
    state.SetItemsProcessed(state.iterations() * FramesPerBatch);
}
BENCHMARK(BM_ConnectorThroughput_Baseline)->Arg(100)->Arg(1000)->UseRealTime();

} // namespace
