// A synchronous request's round trip through the library (queue, connector
// thread, TLS, routing, the waiting caller, answer parsing) to a loopback
// server and back, beside the same request and answer bytes over a plain
// OpenSSL connection. No log sink is installed.
#include "LoopbackTlsServer.h"
#include "platform/TcpSocket.h"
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

void BM_SyncRoundTrip(benchmark::State& state)
{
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
BENCHMARK(BM_SyncRoundTrip)->UseRealTime();

void BM_SyncRoundTrip_Baseline(benchmark::State& state)
{
    LoopbackTlsServer server(Answer);
    const auto resolved = platform::TcpSocket::resolve("127.0.0.1", server.port());
    platform::TcpSocket socket;
    int error = 0;
    if (resolved.addresses.empty() || !socket.open(resolved.addresses.front()) ||
        socket.connect(resolved.addresses.front(), 5000, nullptr, error) != platform::TcpSocket::Connected) {
        state.SkipWithError("no connection");
        return;
    }
    socket.setNoDelay();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, socket.descriptor());
    for (;;) {
        const int rc = SSL_connect(ssl);
        if (rc == 1)
            break;
        const int sslError = SSL_get_error(ssl, rc);
        if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
            state.SkipWithError("no handshake");
            SSL_free(ssl);
            SSL_CTX_free(context);
            return;
        }
        socket.wait(sslError == SSL_ERROR_WANT_READ, sslError == SSL_ERROR_WANT_WRITE, 5000, nullptr);
    }
    const std::string request = MakeFrame(AssignDeviceRequest("phone", "201", "").toXml(), 1);
    const size_t answerSize = Answer.size() + 8;
    char buffer[4096];
    for (auto _ : state) {
        size_t written = 0;
        while (written < request.size()) {
            size_t done = 0;
            if (SSL_write_ex(ssl, request.data() + written, request.size() - written, &done) == 1)
                written += done;
            else
                socket.wait(false, true, 5000, nullptr);
        }
        size_t received = 0;
        while (received < answerSize) {
            size_t got = 0;
            const int rc = SSL_read_ex(ssl, buffer, sizeof buffer, &got);
            if (rc == 1) {
                received += got;
                continue;
            }
            const int sslError = SSL_get_error(ssl, rc);
            if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
                state.SkipWithError("read failed");
                break;
            }
            socket.wait(sslError == SSL_ERROR_WANT_READ, sslError == SSL_ERROR_WANT_WRITE, 5000, nullptr);
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
}
BENCHMARK(BM_SyncRoundTrip_Baseline)->UseRealTime();

} // namespace
