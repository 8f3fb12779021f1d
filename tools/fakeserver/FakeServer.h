#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/TcpSocket.h"
#include "platform/WakeupSignal.h"

class TestCertificate;

// A scriptable stand-in for the phone system's server, on 127.0.0.1 with a
// free port, for tests of everything that talks to the server.
//
// It serves one client at a time: it accepts a connection, runs the TLS
// handshake (with a certificate made at test time) unless plain TCP was
// asked for, reads frames (8-byte header: 0, 24-bit big-endian length,
// four-digit invoke id; then the body) and hands them to the test. When the
// client goes away it accepts the next one.
//
// All socket work happens on the server's own thread; the send and close
// calls below return once that thread has carried them out (false when no
// client is connected or the write failed), so their effects are ordered.
//
//     FakeServer server;                         // TLS, issuer O=Quorvan
//     connect the client to server.address();
//     server.waitForClient();
//     auto frame = server.waitForFrame();         // {invokeId, body}
//     server.sendFrame(frame->invokeId, "<answer/>");
//     server.sendEvent("<DeliveredEvent .../>");  // invoke id 9999
//     server.sendInPieces(bytes, 1);             // one write per byte
//     server.sendRaw(std::string("\0\0\0\4", 4)); // a length field below 8
//     server.stopReading();                       // the client's sends back up
//     server.closeClient();                       // the client sees the peer close
class FakeServer
{
public:
    struct Options
    {
        bool tls = true;
        // The certificate's subject and issuer organisation (self-signed).
        std::string organisation = "Quorvan";
        // False: accept the TCP connection but never answer the TLS handshake.
        bool answerHandshake = true;
        // Highest TLS version the server speaks (e.g. TLS1_VERSION for an old
        // server); 0 for OpenSSL's newest.
        int maxTlsVersion = 0;
        // Port to listen on; 0 for any free one.
        int port = 0;
        // The receive buffer of every accepted connection, in bytes; 0 leaves
        // the kernel's, which may grow to many MiB on loopback. Tests that
        // stop reading set a small one, so that the client's sends back up
        // after a known amount.
        int receiveBufferBytes = 0;
    };

    struct Frame
    {
        int invokeId = -1;
        std::string body;
    };

    // Runs on the server thread for every received frame; a returned body is
    // sent back at once with the frame's invoke id.
    using Responder = std::function<std::optional<std::string>(const Frame&)>;

    FakeServer();
    explicit FakeServer(const Options& options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    bool isListening() const { return m_listening; }
    int port() const { return m_listener.port(); }
    // "127.0.0.1:<port>"
    std::string address() const;
    // SHA-256 fingerprint of the server certificate ("AB:CD:..."), empty without TLS.
    std::string certificateFingerprint() const;

    // A client is connected now (with TLS: its handshake is done; with
    // answerHandshake false: its TCP connection was accepted).
    bool waitForClient(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // At least count connections were accepted since the start.
    bool waitForConnectionCount(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A client connected and has gone again (closed, reset, or closeClient()).
    bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int connectionCount() const;

    // The next received frame in arrival order (keepalives included), or none
    // after the time-out.
    std::optional<Frame> waitForFrame(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Skips received frames until one whose body contains text.
    std::optional<Frame> waitForFrameContaining(const std::string& text,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    void setResponder(Responder responder);

    // A frame with the given invoke id and body, in one write.
    bool sendFrame(int invokeId, const std::string& body);
    // An event frame (invoke id 9999).
    bool sendEvent(const std::string& body);
    // Bytes as they are, in one write: several frames joined, a bad header,
    // half a frame.
    bool sendRaw(const std::string& bytes);
    // Bytes in writes of pieceSize bytes each, flushed one by one.
    bool sendInPieces(const std::string& bytes, size_t pieceSize);
    // The frame bytes for a body and invoke id, to join or split them.
    static std::string frameBytes(int invokeId, const std::string& body);

    // Stops (and resumes) reading from the client, so its sends back up.
    // Once stopReading() returns, nothing more is read (called from a
    // responder, it takes effect when that frame's handling is over).
    void stopReading();
    void resumeReading();
    // Closes the connection to the current client (no close-notify).
    bool closeClient();
    // Resets the connection to the current client (the client reads ECONNRESET).
    bool resetClient();

private:
    struct Operation
    {
        enum Kind
        {
            Write,
            Close,
            Reset
        };
        Kind kind = Write;
        std::string bytes;
        size_t pieceSize = 0;
        bool done = false;
        bool ok = false;
    };

    void run();
    void serveClient(platform::TcpSocket& client);
    bool handshake(platform::TcpSocket& client);
    // Runs queued operations; false when the client is to be dropped.
    bool runOperations(platform::TcpSocket& client);
    void failOperations();
    bool writeAll(platform::TcpSocket& client, const char* data, size_t size);
    bool readAvailable(platform::TcpSocket& client);
    bool submit(std::shared_ptr<Operation> operation);
    void dropSession();

    Options m_options;
    std::unique_ptr<TestCertificate> m_certificate;
    struct SslState;
    std::unique_ptr<SslState> m_ssl;
    platform::TcpListener m_listener;
    platform::WakeupSignal m_wakeup;
    bool m_listening = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_reading = true;
    bool m_readingPaused = false; // the server thread has seen m_reading false
    bool m_clientConnected = false;
    int m_connections = 0;
    int m_disconnects = 0;
    std::deque<Frame> m_frames;
    std::deque<std::shared_ptr<Operation>> m_operations;
    Responder m_responder;
    std::string m_inbound; // server-thread only

    std::thread m_thread;
};
