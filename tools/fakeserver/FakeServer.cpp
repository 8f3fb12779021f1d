/*
 * Runs the listener and the current client's socket on one thread, while other threads reach it
 * through state guarded by m_mutex. A send or close call queues an operation, raises m_wakeup to
 * get the server thread out of a socket wait, and sleeps on m_changed until the operation is
 * marked done. In the other direction, received bytes collect in m_inbound, are cut into frames,
 * queued in m_frames for the waiting calls and offered to the responder. Reads and writes use TLS
 * when m_ssl->session is set and plain TCP when it is null.
 */
#include "tools/fakeserver/FakeServer.h"

#include "tools/fakeserver/TestCertificate.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int IoTimeoutMs = 10000;
}

// The context lasts as long as the server, the session only as long as one client. Without TLS
// both stay null.
struct FakeServer::SslState
{
    SSL_CTX* context = nullptr;
    SSL* session = nullptr;
    ~SslState()
    {
        if (session)
            SSL_free(session);
        if (context)
            SSL_CTX_free(context);
    }
};

FakeServer::FakeServer()
    : FakeServer(Options())
{}

FakeServer::FakeServer(const Options& options)
    : m_options(options)
    , m_ssl(new SslState)
{
    if (m_options.tls) {
        m_certificate.reset(new TestCertificate(m_options.organisation));
        m_ssl->context = SSL_CTX_new(TLS_server_method());
        // OpenSSL 3 refuses TLS 1.0 and 1.1 at security level 1 and above, so the minimum version
        // set below takes effect only at level 0.
        SSL_CTX_set_security_level(m_ssl->context, 0);
        SSL_CTX_set_min_proto_version(m_ssl->context, TLS1_VERSION);
        if (m_options.maxTlsVersion)
            SSL_CTX_set_max_proto_version(m_ssl->context, m_options.maxTlsVersion);
        // With partial writes SSL_write_ex succeeds after each record instead of after the whole
        // buffer, so writeAll() sees progress during a long write and extends its deadline.
        SSL_CTX_set_mode(m_ssl->context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_use_certificate(m_ssl->context, m_certificate->certificate());
        SSL_CTX_use_PrivateKey(m_ssl->context, m_certificate->key());
    }
    // The thread starts last, when the context and the listener it uses are ready. If listening
    // fails there is no thread, and the destructor skips the join.
    m_listening = m_listener.listen("127.0.0.1", m_options.port, m_options.receiveBufferBytes);
    if (m_listening)
        m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The server thread may be asleep on m_changed with reading paused, or in a socket wait that
    // only m_wakeup ends, so stopping it takes both.
    m_changed.notify_all();
    m_wakeup.signal();
    if (m_thread.joinable())
        m_thread.join();
}

std::string FakeServer::address() const
{
    return "127.0.0.1:" + std::to_string(port());
}

std::string FakeServer::certificateFingerprint() const
{
    return m_certificate ? m_certificate->sha256Fingerprint() : std::string();
}

// Looks at the present state: a client that came and went before the call does not count here, but
// does in waitForConnectionCount().
bool FakeServer::waitForClient(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_clientConnected; });
}

bool FakeServer::waitForConnectionCount(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_connections >= count; });
}

// The connection count keeps a server that has had no client yet from passing for one whose client
// has left.
bool FakeServer::waitForDisconnect(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_connections > 0 && !m_clientConnected; });
}

int FakeServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// Removes the frame under the same lock that found it, so two waiting threads never get the same
// one. Frames outlive their connection and can still be fetched after the client has gone.
std::optional<FakeServer::Frame> FakeServer::waitForFrame(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [&] { return !m_frames.empty(); }))
        return std::nullopt;
    Frame frame = std::move(m_frames.front());
    m_frames.pop_front();
    return frame;
}

std::optional<FakeServer::Frame> FakeServer::waitForFrameContaining(const std::string& text,
                                                                    std::chrono::milliseconds timeout)
{
    // One deadline covers all the frames skipped: with 1000 ms allowed and a wrong frame after 300
    // ms, the next wait gets 700 ms. Skipped frames are gone from the queue, and a zero time-out
    // returns none without looking at it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        std::optional<Frame> frame = waitForFrame(left);
        if (!frame)
            return std::nullopt;
        if (frame->body.find(text) != std::string::npos)
            return frame;
    }
}

void FakeServer::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

std::string FakeServer::frameBytes(int invokeId, const std::string& body)
{
    // The length counts the 8 header bytes too. A body of 300 bytes gives 308, or 0x134, sent as
    // 00 01 34 after the leading zero byte. An invoke id above four digits keeps its last four:
    // 12345 becomes "2345".
    const size_t total = body.size() + 8;
    std::string bytes;
    bytes.push_back('\0');
    bytes.push_back(static_cast<char>((total >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((total >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(total & 0xFF));
    char id[8];
    std::snprintf(id, sizeof id, "%04d", invokeId % 10000);
    bytes.append(id, 4);
    bytes.append(body);
    return bytes;
}

bool FakeServer::sendFrame(int invokeId, const std::string& body)
{
    return sendRaw(frameBytes(invokeId, body));
}

bool FakeServer::sendEvent(const std::string& body)
{
    return sendFrame(9999, body);
}

bool FakeServer::sendRaw(const std::string& bytes)
{
    return sendInPieces(bytes, 0);
}

bool FakeServer::sendInPieces(const std::string& bytes, size_t pieceSize)
{
    // Shared between caller and server thread, because submit() can time out and return while the
    // server thread still works on the operation.
    auto operation = std::make_shared<Operation>();
    operation->kind = Operation::Write;
    operation->bytes = bytes;
    operation->pieceSize = pieceSize;
    return submit(operation);
}

bool FakeServer::closeClient()
{
    auto operation = std::make_shared<Operation>();
    operation->kind = Operation::Close;
    return submit(operation);
}

bool FakeServer::resetClient()
{
    auto operation = std::make_shared<Operation>();
    operation->kind = Operation::Reset;
    return submit(operation);
}

void FakeServer::stopReading()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_reading = false;
    // In a responder this is the server thread itself, which cannot wait for its own pause;
    // serveClient() sees the flag on its next round.
    if (std::this_thread::get_id() == m_thread.get_id())
        return;
    // The server thread may be waiting for bytes; it must not take the
    // client's next ones.
    m_wakeup.signal();
    // Returns at once when no client is connected. The flag outlasts connections, so the next
    // client is then served with reading already off.
    m_changed.wait_for(lock, std::chrono::milliseconds(IoTimeoutMs),
                       [&] { return m_readingPaused || !m_clientConnected || m_stop; });
}

void FakeServer::resumeReading()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = true;
    }
    m_changed.notify_all();
    m_wakeup.signal();
}

// Must not be called from a responder: that runs on the server thread, the one that completes
// operations, so the wait would last its full 20 seconds and return false.
bool FakeServer::submit(std::shared_ptr<Operation> operation)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_clientConnected)
        return false;
    m_operations.push_back(operation);
    m_changed.notify_all();
    m_wakeup.signal();
    m_changed.wait_for(lock, std::chrono::milliseconds(IoTimeoutMs * 2), [&] { return operation->done; });
    // ok is read only once done is true, since the server thread writes ok first, outside the
    // lock, and then sets done under it.
    return operation->done && operation->ok;
}

// Leaves ok false, so each submit() still waiting on one of these returns false.
void FakeServer::failOperations()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& operation : m_operations)
        operation->done = true;
    m_operations.clear();
    m_changed.notify_all();
}

void FakeServer::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
        }
        platform::TcpSocket client = m_listener.accept(-1, &m_wakeup);
        if (!client.isOpen()) {
            // The signal is cleared before the loop's head reads m_stop. The destructor sets the
            // flag before it signals, so a stop cannot be lost between the two.
            m_wakeup.clear();
            failOperations();
            continue;
        }
        client.setNoDelay();
        // Half a frame left by the previous client must not become the start of this one's first
        // frame.
        m_inbound.clear();
        // A client whose handshake fails is dropped before it is counted, so none of the waiting
        // calls sees it.
        if (m_options.tls && m_options.answerHandshake && !handshake(client)) {
            dropSession();
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clientConnected = true;
            ++m_connections;
        }
        m_changed.notify_all();
        serveClient(client);
        dropSession();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared before failOperations(): from here on submit() refuses new operations, so
            // none can enter the queue after it has been emptied and wait there for nobody.
            m_clientConnected = false;
        }
        failOperations();
    }
    failOperations();
}

// Frees the session without SSL_shutdown(), so the client gets no close-notify. The null pointer
// makes a second call do nothing.
void FakeServer::dropSession()
{
    if (m_ssl->session) {
        SSL_free(m_ssl->session);
        m_ssl->session = nullptr;
    }
}

bool FakeServer::handshake(platform::TcpSocket& client)
{
    m_ssl->session = SSL_new(m_ssl->context);
    // The descriptor stays owned by client; freeing the session does not close it.
    SSL_set_fd(m_ssl->session, client.descriptor());
    // One deadline for the whole handshake, however many rounds of reading and writing it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(IoTimeoutMs);
    for (;;) {
        // SSL_get_error() also looks at this thread's error queue, where an old entry would make a
        // plain "want read" look like a failure.
        ERR_clear_error();
        const int rc = SSL_accept(m_ssl->session);
        if (rc == 1)
            return true;
        const int error = SSL_get_error(m_ssl->session, rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const platform::SocketWait waited = client.wait(error == SSL_ERROR_WANT_READ, error == SSL_ERROR_WANT_WRITE,
                                                        static_cast<int>(left.count()), &m_wakeup);
        // Any wakeup lands here, also one from stopReading() or resumeReading(); only a stop ends
        // the handshake.
        if (waited.outcome == platform::SocketWait::Woken) {
            m_wakeup.clear();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return false;
        } else if (waited.outcome == platform::SocketWait::Failed) {
            return false;
        }
    }
}

void FakeServer::serveClient(platform::TcpSocket& client)
{
    // A parked client has no TLS session and is never read from, but queued operations still run,
    // so closeClient() and resetClient() work on it.
    const bool parked = m_options.tls && !m_options.answerHandshake;
    for (;;) {
        // Operations come first on each round, so whatever woke the thread, queued work is done
        // before it reads or sleeps again.
        if (!runOperations(client))
            return;
        bool reading;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            reading = m_reading && !parked;
        }
        if (!reading) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Tells stopReading() that the thread is past its last read. The wait also ends for
            // queued operations, so sends and closes work while reading is paused; a client that
            // leaves meanwhile is noticed only when a write fails or reading resumes.
            m_readingPaused = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_stop || (m_reading && !parked) || !m_operations.empty(); });
            m_readingPaused = false;
            continue;
        }
        // Bytes OpenSSL has already decrypted no longer show on the socket, so waiting for it to
        // become readable could leave them lying until the client sends more.
        if (m_ssl->session && SSL_pending(m_ssl->session) > 0) {
            if (!readAvailable(client))
                return;
            continue;
        }
        const platform::SocketWait waited = client.wait(true, false, -1, &m_wakeup);
        if (waited.outcome == platform::SocketWait::Woken) {
            // Cleared before the queue and flags are looked at again, so anything added after this
            // line raises the signal anew.
            m_wakeup.clear();
            continue;
        }
        if (waited.outcome == platform::SocketWait::Failed)
            return;
        if (waited.readable && !readAvailable(client))
            return;
    }
}

bool FakeServer::runOperations(platform::TcpSocket& client)
{
    for (;;) {
        std::shared_ptr<Operation> operation;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_operations.empty())
                return true;
            operation = m_operations.front();
            m_operations.pop_front();
        }
        bool keep = true;
        if (operation->kind == Operation::Close || operation->kind == Operation::Reset) {
            // A reset aborts the connection here. A plain close only returns false, and the socket
            // closes when client goes out of scope in run().
            if (operation->kind == Operation::Reset)
                client.abort();
            operation->ok = true;
            keep = false;
        } else {
            // A piece size of 0 means everything in one piece. Ten bytes with a piece size of 4 go
            // out as 4, 4 and 2; empty input writes nothing and succeeds.
            const size_t piece = operation->pieceSize ? operation->pieceSize : operation->bytes.size();
            bool ok = true;
            for (size_t offset = 0; ok && offset < operation->bytes.size(); offset += piece) {
                const size_t size = std::min(piece, operation->bytes.size() - offset);
                ok = writeAll(client, operation->bytes.data() + offset, size);
            }
            operation->ok = ok;
            // After a failed write the client may have received part of the bytes, so the
            // connection is given up.
            keep = ok;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            operation->done = true;
        }
        m_changed.notify_all();
        if (!keep)
            return false;
    }
}

bool FakeServer::writeAll(platform::TcpSocket& client, const char* data, size_t size)
{
    // A client that takes its bytes slowly is still taking them: the time
    // allowed runs from the last progress.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(IoTimeoutMs);
    size_t written = 0;
    size_t writtenBefore = 0;
    while (written < size) {
        if (written > writtenBefore) {
            writtenBefore = written;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(IoTimeoutMs);
        }
        bool wantRead = false;
        if (m_ssl->session) {
            size_t done = 0;
            ERR_clear_error();
            const int rc = SSL_write_ex(m_ssl->session, data + written, size - written, &done);
            if (rc == 1) {
                written += done;
                continue;
            }
            const int error = SSL_get_error(m_ssl->session, rc);
            if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
                return false;
            // TLS may have to read before it can go on writing, so the wait below follows the
            // direction OpenSSL asked for.
            wantRead = error == SSL_ERROR_WANT_READ;
        } else {
            const long sent = client.send(data + written, size - written);
            if (sent > 0) {
                written += static_cast<size_t>(sent);
                continue;
            }
            // A send of 0 bytes is handled like a full socket buffer: wait, then try again.
            if (sent < 0 && !platform::TcpSocket::isWouldBlock(client.lastError()))
                return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits without m_wakeup, so a stop or a newly queued operation takes effect only after
        // this write has ended.
        const platform::SocketWait waited = client.wait(wantRead, !wantRead, static_cast<int>(left.count()), nullptr);
        if (waited.outcome == platform::SocketWait::Failed)
            return false;
    }
    return true;
}

bool FakeServer::readAvailable(platform::TcpSocket& client)
{
    char buffer[16384];
    // A client that writes its last frame and closes at once: the frame and
    // the end arrive in one read, and the frame still counts.
    bool open = true;
    // Reads until the socket has nothing more, then cuts frames from all of it. Running dry leaves
    // open true; an end or an error clears it, but the bytes gathered so far are still parsed.
    while (open) {
        long got = 0;
        if (m_ssl->session) {
            size_t done = 0;
            ERR_clear_error();
            const int rc = SSL_read_ex(m_ssl->session, buffer, sizeof buffer, &done);
            if (rc == 1) {
                got = static_cast<long>(done);
            } else {
                const int error = SSL_get_error(m_ssl->session, rc);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                    break;
                open = false;
            }
        } else {
            got = client.receive(buffer, sizeof buffer);
            if (got == 0) {
                open = false;
            } else if (got < 0) {
                if (platform::TcpSocket::isWouldBlock(client.lastError()))
                    break;
                open = false;
            }
        }
        if (got > 0)
            m_inbound.append(buffer, static_cast<size_t>(got));
    }

    std::vector<Frame> complete;
    while (m_inbound.size() >= 8) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_inbound.data());
        const size_t length = (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | bytes[3];
        // A length below the header's own size gives no place where the next frame could start, so
        // everything buffered is thrown away; the connection stays open.
        if (length < 8) {
            m_inbound.clear();
            break;
        }
        // An incomplete frame stays in m_inbound until a later read brings the rest.
        if (m_inbound.size() < length)
            break;
        Frame frame;
        // An id without leading digits reads as 0 and raises no error.
        frame.invokeId = std::atoi(m_inbound.substr(4, 4).c_str());
        frame.body = m_inbound.substr(8, length - 8);
        m_inbound.erase(0, length);
        complete.push_back(std::move(frame));
    }
    for (const Frame& frame : complete) {
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Copied under the lock and called outside it, so a responder can itself call
            // stopReading() or setResponder() without a deadlock. A new responder applies from the
            // next frame on.
            responder = m_responder;
            // Queued before the responder runs, so waitForFrame() may return a frame whose answer
            // has not been sent yet.
            m_frames.push_back(frame);
        }
        m_changed.notify_all();
        // Once the client has gone or an answer could not be written, the remaining frames are
        // still queued for the test but no longer answered.
        if (open && responder) {
            if (std::optional<std::string> answer = responder(frame)) {
                const std::string bytes = frameBytes(frame.invokeId, *answer);
                if (!writeAll(client, bytes.data(), bytes.size()))
                    open = false;
            }
        }
    }
    return open;
}
