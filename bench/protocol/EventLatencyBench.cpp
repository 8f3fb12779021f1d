// One event frame on an idle connection: from the server writing it to the
// slot's callback running on the dispatch thread, beside the same bytes read
// by a plain OpenSSL client. Without a log and with the program's file log.
#include "Arrivals.h"
#include "LoopbackTlsServer.h"
#include "PlainTlsClient.h"
#include "platform/TcpSocket.h"
#include "ProgramFileLog.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

namespace {

const std::string PresenceFrame =
    MakeFrame("<presence from=\"0\" status=\"Available\" agentStatus=\"Ready\"><presenceNote>In the office"
              "</presenceNote></presence>",
              9999);

void BM_EventLatency(benchmark::State& state, bool withLog)
{
    const bench::ProtocolLogFor log(withLog);
    LoopbackTlsServer server;
    Arrivals arrivals;
    CstaHandlerTable table;
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams&) { arrivals.arrived(); };
    Connector connector(server.address(), true, table, false);
    std::promise<int> connected;
    connector.StartWithReport([&](int code) { connected.set_value(code); });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    long sent = 0;
    for (auto _ : state) {
        server.send(PresenceFrame);
        if (!arrivals.waitFor(++sent)) {
            state.SkipWithError("event lost");
            break;
        }
    }
    connector.Stop();
}
BENCHMARK_CAPTURE(BM_EventLatency, NoLog, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_EventLatency, FileLog, true)->UseRealTime();

void BM_EventLatency_Baseline(benchmark::State& state)
{
    LoopbackTlsServer server;
    PlainTlsClient client;
    if (!client.connect(server.port())) {
        state.SkipWithError(client.error());
        return;
    }
    for (auto _ : state) {
        server.send(PresenceFrame);
        if (!client.read(PresenceFrame.size())) {
            state.SkipWithError("read failed");
            break;
        }
    }
}
BENCHMARK(BM_EventLatency_Baseline)->UseRealTime();

} // namespace
