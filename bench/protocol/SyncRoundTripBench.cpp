// A synchronous request's round trip through the library (queue, connector
// thread, TLS, routing, the waiting caller, answer parsing) to a loopback
// server and back, beside the same request and answer bytes over a plain
// OpenSSL connection. Without a log and with the program's file log.
#include "LoopbackTlsServer.h"
#include "PlainTlsClient.h"
#include "platform/TcpSocket.h"
#include "ProgramFileLog.h"
#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/Frame.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <future>
#include <string>

namespace {

const std::string Answer = "<AssignDeviceResponse/>";

void BM_SyncRoundTrip(benchmark::State& state, bool withLog)
{
    const bench::ProtocolLogFor log(withLog);
    LoopbackTlsServer server(Answer);
    Connector connector(server.address(), true, CstaHandlerTable(), false);
    std::promise<int> connected;
    connector.StartWithReport([&](int code) { connected.set_value(code); });
    if (connected.get_future().get() != 0) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        CSTAGeneralResponse answer;
        if (connector.AssignDevice("phone", "201", "", &answer) != 1) {
            state.SkipWithError("no answer");
            break;
        }
    }
    connector.Stop();
}
BENCHMARK_CAPTURE(BM_SyncRoundTrip, NoLog, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_SyncRoundTrip, FileLog, true)->UseRealTime();

void BM_SyncRoundTrip_Baseline(benchmark::State& state)
{
    LoopbackTlsServer server(Answer);
    PlainTlsClient client;
    if (!client.connect(server.port(), true)) {
        state.SkipWithError(client.error());
        return;
    }
    const std::string request = MakeFrame(AssignDeviceRequest("phone", "201", "").toXml(), 1);
    const size_t answerSize = Answer.size() + 8;
    for (auto _ : state) {
        if (!client.write(request) || !client.read(answerSize)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_SyncRoundTrip_Baseline)->UseRealTime();

} // namespace
