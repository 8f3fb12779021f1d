#include "protocol/connector/Connector.h"

#include "platform/SystemError.h"
#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/ErrorMessage.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/GetAgentStateRequest.h"
#include "protocol/connector/LoginRequest.h"
#include "protocol/connector/LogLine.h"
#include "protocol/connector/MakeCallRequest.h"
#include "protocol/connector/MonitorStartRequest.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/connector/SetStatusRequest.h"
#include "protocol/connector/XmlHelpers.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <system_error>

namespace {

constexpr size_t MaxAddressLength = 2047;
constexpr size_t ReadChunk = 16384;
// Bytes read in one pass before the loop looks at its queue and timers again.
constexpr size_t ReadBudgetPerPass = 256 * 1024;
const char* const LogoutBody = "<logout/>";

std::string bodyText(const std::string& frame)
{
    std::string body = FrameBody(frame);
    const size_t zero = body.find('\0');
    if (zero != std::string::npos)
        body.resize(zero);
    return body;
}

// Strict port text: 1-65535, digits only.
int parsePort(const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return 0;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? port : 0;
}

long long millisecondsUntil(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now)
{
    if (then <= now)
        return 0;
    // Rounded up, so the thread never wakes just before the moment and spins.
    return std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
}

template <typename Call> void runGuarded(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        LogLine(3) << what << " threw: " << error.what();
    } catch (...) {
        LogLine(3) << what << " threw an unknown exception";
    }
}

} // namespace

Connector::Connector(const std::string& address, bool useTls, const CstaHandlerTable& handlers, bool chunkMode,
                     const ConnectorOptions& options)
    : m_options(options)
    , m_handlers(handlers)
    , m_timeoutMs(static_cast<int>(options.answerTimeout.count()))
    , m_useTls(useTls)
    , m_chunkMode(chunkMode)
{
    ParseAddress(address);
    m_lastKeepalive = Now();
    m_lastReceived = m_lastKeepalive;
    m_dispatch.reset(new ThreadQueue([this](ThreadQueue::Item& item) { DispatchItem(item); }));
    m_dispatchThreadId.store(m_dispatch->threadId());
    registerEventHandlers();
    LogLine(1) << "CSTA connector object created";
}

Connector::~Connector()
{
    LogLine(1) << "CSTA connector started to destroy";
    m_writeQueue.clear();
    Stop();
    StopDispatch();
    {
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        m_eventHandlers.clear();
        m_handlers.clear();
        m_abReady.clear();
    }
    LogLine(1) << "CSTA connector object destroyed";
}

int Connector::timeoutSeconds() const
{
    return m_timeoutMs.load() / 1000;
}

bool Connector::isOwnThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    return self == m_connectorThreadId.load() || self == m_dispatchThreadId.load();
}

void Connector::ParseAddress(const std::string& address)
{
    m_host.clear();
    m_port = 0;
    if (address.size() > MaxAddressLength) {
        LogLine(3) << "Address longer than " << MaxAddressLength << " characters, not used";
        return;
    }
    std::string portText;
    bool hasPort = false;
    const size_t bracketEnd = address.find("]:");
    if (!address.empty() && address[0] == '[' && bracketEnd != std::string::npos) {
        // "[v6 address]:port"
        m_host = address.substr(1, bracketEnd - 1);
        portText = address.substr(bracketEnd + 2);
        hasPort = true;
    } else {
        const size_t colon = address.find(':');
        m_host = address.substr(0, colon);
        if (colon != std::string::npos) {
            portText = address.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        m_port = parsePort(portText);
        if (m_port == 0)
            LogLine(3) << "Invalid port \"" << portText << "\" in address " << address;
    } else {
        m_port = m_useTls ? m_options.defaultTlsPort : m_options.defaultPlainPort;
    }
    LogLine(1) << "Parsed addr: " << m_host << ", port: " << m_port;
}

int Connector::Start(const ConnectCallback& connectCallback)
{
    {
        // The connector thread reads the callback; it is set only before it runs.
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_connectorThread.joinable())
            m_connectCallback = connectCallback;
    }
    return StartWithReport(nullptr);
}

int Connector::StartWithReport(std::function<void(int code)> report)
{
    m_timeoutMs.store(static_cast<int>(m_options.answerTimeout.count()));
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (report && !m_connectorThread.joinable())
        m_connectReport = std::move(report);
    if (!m_connectorThread.joinable()) {
        try {
            m_connectorThread = std::thread([this] { ConnectorThreadMain(); });
        } catch (const std::system_error& error) {
            LogLine(3) << "Connector thread not started: " << error.what();
            m_lastError.store(255);
            return 1;
        }
    }
    m_lastError.store(0);
    return 0;
}

int Connector::Logout()
{
    const int id = NextInvokeId();
    if (!WritePacket(LogoutBody, id, false)) {
        m_lastError.store(255);
        return 1;
    }
    m_lastError.store(0);
    return 0;
}

int Connector::NextInvokeId()
{
    int id = 0;
    // The invoke-id lock is never held together with another lock, so the
    // pending map is asked after it is released; a held id is skipped.
    for (int attempt = 0; attempt < Frame::EventInvokeId; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_invokeIdLock);
            id = m_nextInvokeId;
            m_nextInvokeId = m_nextInvokeId + 1 >= Frame::EventInvokeId ? 0 : m_nextInvokeId + 1;
        }
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (m_pending.find(id) == m_pending.end())
            break;
    }
    std::string stale;
    if (m_syncResponses.take(id, stale)) {
        LogLine(3) << "Unexpected existed response before request, clean it, invokeId=" << id
                   << ", resp=" << MaskReceivedSecrets(stale);
    }
    return id;
}

bool Connector::WritePacket(const std::string& body, int invokeId, bool throttled)
{
    LogLine(1) << "WritePacket invokeId=" << invokeId;
    if (body.size() > Frame::MaxBodySize) {
        LogLine(3) << "WritePacket refused: a body of " << body.size()
                   << " bytes does not fit a frame, invokeId=" << invokeId;
        return false;
    }
    if (m_stopSignal.load()) {
        LogLine(2) << "WritePacket dropped: the connection is stopped, invokeId=" << invokeId;
        return false;
    }
    if (body == LogoutBody) {
        std::lock_guard<std::mutex> lock(m_drainMutex);
        ++m_logoutsQueued;
    }
    m_writeQueue.push(MakeFrame(body, invokeId), throttled, m_chunkMode);
    m_wakeup.signal();
    return true;
}

void Connector::AdaptChunkSize(time_t sendTime, int invokeId)
{
    // A synchronous answer has no send time: release frames, keep the size.
    const double duration = sendTime == 0 ? -1.0 : std::difftime(std::time(nullptr), sendTime);
    m_writeQueue.adaptChunkSize(duration, invokeId);
    m_wakeup.signal();
}

// ---------------------------------------------------------------------------
// Connection set-up and tear-down (connector thread)

int Connector::Connect()
{
    if (m_port <= 0) {
        LogLine(3) << "Not connecting: no valid port for host " << m_host;
        return -1;
    }
    const platform::ResolveResult resolved = platform::TcpSocket::resolve(m_host, m_port);
    if (resolved.error != 0) {
        LogLine(3) << "Error returned by getaddrinfo: " << resolved.errorText;
        return 1;
    }
    const int connectTimeoutMs = static_cast<int>(m_options.connectTimeout.count());
    bool anySocket = false;
    bool connected = false;
    for (const platform::SocketAddress& address : resolved.addresses) {
        if (m_stopSignal.load())
            break;
        if (!m_socket.open(address)) {
            LogLine(3) << "No socket for " << address.text() << " (" << m_socket.lastError() << ")";
            continue;
        }
        anySocket = true;
        if (!m_socket.setKeepAlive()) {
            LogLine(3) << "Set socket option failed";
            m_socket.close();
            return 1;
        }
        m_socket.setNoDelay();
        int errorCode = 0;
        const auto outcome = m_socket.connect(address, connectTimeoutMs, &m_wakeup, errorCode,
                                              [this] { return m_stopSignal.load() != 0; });
        if (outcome == platform::TcpSocket::Connected) {
            connected = true;
            break;
        }
        if (outcome == platform::TcpSocket::ConnectWoken)
            errorCode = ECANCELED;
        LogLine(3) << "Connect to socket failed (" << errorCode << ")";
        LogLine(3) << "Connect to " << address.text() << " failed: " << platform::SystemError::describe(errorCode);
        m_socket.close();
        if (outcome == platform::TcpSocket::ConnectWoken)
            return 1;
    }
    if (!anySocket) {
        LogLine(3) << "Could not connect\n";
        return 1;
    }
    if (!connected)
        return 1;

    if (m_useTls) {
        const TlsConnection::Outcome outcome =
            m_tls.connect(m_socket, connectTimeoutMs, &m_wakeup, [this] { return m_stopSignal.load() != 0; });
        switch (outcome) {
        case TlsConnection::Established:
            break;
        case TlsConnection::ContextFailed:
            LogLine(3) << "SSL: initialization failed";
            m_socket.close();
            return -1;
        case TlsConnection::SessionFailed:
            LogLine(3) << "SSL: create context failed";
            m_socket.close();
            return -1;
        case TlsConnection::AttachFailed:
            LogLine(3) << "SSL: set the file descriptor failed";
            m_socket.close();
            return 1;
        case TlsConnection::HandshakeFailed:
        case TlsConnection::HandshakeTimedOut:
        case TlsConnection::HandshakeWoken:
            LogLine(3) << "SSL: connect failed (" << m_tls.sslError() << ")";
            LogLine(3) << "SSL: " << m_tls.errorText();
            m_tls.release();
            m_socket.close();
            return 1;
        }
        const TlsConnection::PeerInfo peer = m_tls.peerInfo();
        if (peer.hasCertificate) {
            LogLine(1) << "Server certificate: " << peer.subject;
            LogLine(1) << "Server certificate issuer: " << peer.issuer;
            if (peer.issuer.find("O=Quorvan") == std::string::npos)
                LogLine(2) << "Invaild certificate issuer";
            LogLine(1) << "Server certificate SHA-256 fingerprint: " << peer.sha256Fingerprint;
            LogLine(1) << "TCP SSL Connection OK";
        } else {
            LogLine(2) << "TCP SSL Connection Failed: Server did not present a certificate.";
        }
        LogLine(1) << "TLS protocol: " << peer.protocol << ", cipher: " << peer.cipher;
    } else {
        LogLine(1) << "TCP Connection OK";
    }
    m_connected = true;
    m_lastKeepalive = Now();
    m_lastReceived = m_lastKeepalive;
    return 0;
}

int Connector::InternalDisconnect()
{
    LogLine(1) << "CSTA connector InternalDisconnect";
    m_tls.release();
    if (m_socket.isOpen()) {
        m_socket.shutdownBoth();
        m_socket.close();
    }
    m_connected = false;
    LogLine(1) << "CSTA connector InternalDisconnect Done";
    return 0;
}

void Connector::SetStopSignal()
{
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_stopSignal.store(1);
    }
    m_waiters.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_drainMutex);
    }
    m_drained.notify_all();
    m_wakeup.signal();
}

void Connector::StopDispatch()
{
    std::unique_ptr<ThreadQueue> dispatch;
    {
        std::lock_guard<std::mutex> lock(m_dispatchMutex);
        dispatch = std::move(m_dispatch);
    }
    dispatch.reset(); // joins the dispatch thread outside the lock
    // Its id may now be given to another thread of the process.
    m_dispatchThreadId.store(std::thread::id());
}

void Connector::Stop()
{
    LogLine(1) << "Connector thread Stop()";
    if (isOwnThread()) {
        LogLine(3) << "Connector thread Stop() refused: called on the connection's own thread";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_stopRequested.store(true);
        m_stopSignal.store(1);
    }
    m_waiters.notify_all();
    m_wakeup.signal();
    // Makes a call blocked in the kernel return; the connector thread still
    // owns and closes the descriptor.
    m_socket.shutdownBoth();
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (m_connectorThread.joinable()) {
            LogLine(1) << "Connector thread Stop() after set stopsignal";
            m_connectorThread.join();
            LogLine(1) << "Connector thread Stop() after wait";
        }
    }
    // A deliberate stop answers nobody: pending requests are dropped.
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending.clear();
    }
    StopDispatch();
}

void Connector::DrainLogout()
{
    if (isOwnThread())
        return; // Stop() refuses there; waiting would only hold the thread
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_connectorThread.joinable())
            return;
    }
    const auto limit = m_options.logoutDrainTimeout;
    std::unique_lock<std::mutex> lock(m_drainMutex);
    const auto drained = [this] { return m_logoutsSent >= m_logoutsQueued || m_stopSignal.load() != 0; };
    if (drained())
        return;
    LogLine(1) << "CSTA connector Disconnect: waiting up to " << limit.count() << " ms for the logout to be sent";
    if (!m_drained.wait_for(lock, limit, drained))
        LogLine(2) << "Logout not sent within " << limit.count() << " ms, disconnecting anyway";
}

int Connector::Disconnect()
{
    LogLine(1) << "CSTA connector Disconnect";
    DrainLogout();
    Stop();
    LogLine(1) << "CSTA connector Disconnect Done";
    return 0;
}

void Connector::Detach()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    m_eventHandlers.clear();
    m_handlers.clear();
    m_abReady.clear();
}

void Connector::setAbCallbacks(boost::function<void()> ready, boost::function<void(int)> progress)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    m_abReady = std::move(ready);
    m_abProgress = std::move(progress);
}

void Connector::fireAbReady()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (m_abReady.empty()) {
        LogLine(1) << "Skip AbReady after logout";
        return;
    }
    // It fires once.
    boost::function<void()> ready;
    ready.swap(m_abReady);
    ready();
}

void Connector::fireAbProgress(int received)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (!m_abProgress.empty())
        m_abProgress(received);
}

// ---------------------------------------------------------------------------
// The connector thread

void Connector::ReportConnect(int code)
{
    if (m_connectReport) {
        runGuarded("Connect callback", [&] { m_connectReport(code); });
    } else if (!m_connectCallback.empty()) {
        _AsyncResponseParams params;
        params.code = code;
        params.response = nullptr;
        runGuarded("Connect callback", [&] { m_connectCallback(params); });
    }
}

void Connector::ConnectorThreadMain()
{
    m_connectorThreadId.store(std::this_thread::get_id());
    // Thread ids are reused once a thread has ended: a later thread of the
    // process must not pass for this connection's own.
    struct ForgetThreadId
    {
        std::atomic<std::thread::id>& id;
        ~ForgetThreadId() { id.store(std::thread::id()); }
    } forgetThreadId{m_connectorThreadId};
    LogLine(1) << "CSTAConnectorThread started, _this=" << this;
    const int result = Connect();
    const int code = result == 0 ? 0 : 2;
    bool callbackCalled = false;
    if ((m_connectReport || !m_connectCallback.empty()) && !m_stopSignal.load()) {
        ReportConnect(code);
        callbackCalled = true;
    }
    if (result != 0) {
        if (!callbackCalled) {
            LogLine(3) << "Bad connect callback";
            bool slotSet;
            {
                std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
                slotSet = !m_handlers.slot<24>().empty();
            }
            if (slotSet) {
                if (!m_stopSignal.load()) {
                    FailurePath("Bad connect callback", true);
                    return;
                }
                DisconnectPath();
                return;
            }
        }
        if (m_stopSignal.load()) {
            DisconnectPath();
            return;
        }
        // No socket to wait on: the failure the loop's first wait would meet.
        LogLine(2) << "Probably network error";
        LogLine(3) << "Socket error " << EBADF;
        FailurePath("Socket error <" + std::to_string(EBADF) + ">.");
        return;
    }
    RunLoop();
}

void Connector::RunLoop()
{
    const auto period = m_options.keepalivePeriod;
    const auto silenceLimit = m_options.silenceLimit();
    for (;;) {
        if (m_stopSignal.load()) {
            DisconnectPath();
            return;
        }

        const auto now = Now();
        // Every keepalive is answered: this much silence means a dead path,
        // which TCP alone would notice only after many minutes.
        if (now - m_lastReceived >= silenceLimit) {
            LogLine(3) << "Nothing received from the server for " << silenceLimit.count() << " s";
            LogLine(3) << "Socket error during read data " << ETIMEDOUT;
            FailurePath("The connection to VELK is not available.");
            return;
        }
        if (!m_keepaliveQueued &&
            std::chrono::duration_cast<std::chrono::seconds>(now - m_lastKeepalive).count() > period.count()) {
            m_lastKeepalive = now;
            m_keepaliveFrame = MakeFrame("<keepalive/>", NextInvokeId());
            m_keepaliveQueued = true;
        }

        if (SendStep() == SendResult::Failed) {
            LogLine(3) << "Socket error during sending data " << m_sendErrorCode;
            FailurePath("Socket error during sending data <" + std::to_string(m_sendErrorCode) + ">.");
            return;
        }
        if (m_sendStalled && Now() - m_sendStalledSince >= m_options.sendTimeout) {
            m_sendErrorCode = ETIMEDOUT;
            LogLine(3) << "Send timed out: the server took no data for " << m_options.sendTimeout.count() << " ms";
            LogLine(3) << "Socket error during sending data " << m_sendErrorCode;
            FailurePath("Socket error during sending data <" + std::to_string(m_sendErrorCode) + ">.");
            return;
        }

        bool readable = false;
        if (m_tls.hasPendingBytes()) {
            readable = true;
        } else {
            const auto waitNow = Now();
            long long timeoutMs = millisecondsUntil(m_lastKeepalive + period + std::chrono::seconds(1), waitNow);
            timeoutMs = std::min(timeoutMs, millisecondsUntil(m_lastReceived + silenceLimit, waitNow));
            if (m_sendStalled)
                timeoutMs = std::min(timeoutMs, millisecondsUntil(m_sendStalledSince + m_options.sendTimeout, waitNow));
            if (timeoutMs > 24LL * 3600 * 1000)
                timeoutMs = 24LL * 3600 * 1000;
            const bool waitWritable = m_sending && m_sendStalled && !m_writeWantsRead;
            const platform::SocketWait waited =
                m_socket.wait(true, waitWritable, static_cast<int>(timeoutMs), &m_wakeup);
            switch (waited.outcome) {
            case platform::SocketWait::Failed:
                LogLine(2) << "Probably network error";
                if (waited.errorCode == EINTR || waited.errorCode == EAGAIN)
                    continue;
                LogLine(3) << "Socket error " << waited.errorCode;
                FailurePath("Socket error <" + std::to_string(waited.errorCode) + ">.");
                return;
            case platform::SocketWait::Woken:
                m_wakeup.clear();
                continue;
            case platform::SocketWait::TimedOut:
                continue;
            case platform::SocketWait::Ready:
                readable = waited.readable;
                break;
            }
        }
        if (readable) {
            if (m_stopSignal.load()) {
                DisconnectPath();
                return;
            }
            if (!ReadAvailable())
                return;
        }
    }
}

Connector::SendResult Connector::SendStep()
{
    for (;;) {
        if (!m_sending) {
            if (m_keepaliveQueued) {
                m_current = Outgoing();
                m_current.frame = std::move(m_keepaliveFrame);
                m_current.keepalive = true;
                m_keepaliveQueued = false;
            } else {
                WriteQueue::Item item;
                if (!m_writeQueue.takeFront(m_chunkMode, item))
                    return SendResult::Idle;
                m_current = Outgoing();
                m_current.frame = std::move(item.frame);
                m_current.fromQueue = true;
                m_current.ready = item.ready;
            }
            m_sending = true;
            m_sendStalled = false;
        }
        while (m_current.offset < m_current.frame.size()) {
            const char* data = m_current.frame.data() + m_current.offset;
            const size_t left = m_current.frame.size() - m_current.offset;
            long written = 0;
            bool blocked = false;
            bool failed = false;
            if (m_useTls) {
                TlsConnection::IoStatus status;
                written = m_tls.write(data, left, status);
                m_writeWantsRead = status == TlsConnection::WantRead;
                blocked = status == TlsConnection::WantRead || status == TlsConnection::WantWrite;
                failed = status == TlsConnection::Failed || status == TlsConnection::Closed;
                if (failed) {
                    m_sendErrorCode = platform::SystemError::lastCode();
                    if (m_sendErrorCode == 0)
                        m_sendErrorCode = EPIPE;
                }
            } else {
                written = m_socket.send(data, left);
                if (written < 0) {
                    if (platform::TcpSocket::isWouldBlock(m_socket.lastError()))
                        blocked = true;
                    else {
                        failed = true;
                        m_sendErrorCode = m_socket.lastError();
                    }
                } else if (written == 0) {
                    blocked = true;
                }
            }
            if (failed) {
                if (m_current.fromQueue) {
                    // The frame stays at the front of the queue.
                    WriteQueue::Item item;
                    item.frame = std::move(m_current.frame);
                    item.ready = m_current.ready;
                    m_writeQueue.putBackFront(std::move(item));
                }
                m_sending = false;
                return SendResult::Failed;
            }
            if (blocked) {
                if (!m_sendStalled) {
                    m_sendStalled = true;
                    m_sendStalledSince = Now();
                }
                return SendResult::Blocked;
            }
            m_current.offset += static_cast<size_t>(written);
            m_sendStalled = false;
        }
        m_sending = false;
        m_sendStalled = false;
        m_writeWantsRead = false;
        FrameSent(m_current);
    }
}

void Connector::FrameSent(const Outgoing& sent)
{
    if (sent.keepalive) {
        LogLine(1) << "Send keepalive message";
        return;
    }
    const int id = ReadInvokeId(sent.frame);
    const std::string body = bodyText(sent.frame);
    const std::string masked = MaskSentSecrets(body);
    LogLine(1) << "Packet sent <" << id << "> size(" << ReadFrameLength(sent.frame.data()) << ") - " << masked;
    if (body == LogoutBody) {
        {
            std::lock_guard<std::mutex> lock(m_drainMutex);
            ++m_logoutsSent;
        }
        m_drained.notify_all();
    }
    if (masked.find("<logout/>") != std::string::npos || masked.find("<SnapshotDevice") != std::string::npos)
        HandleLogoutSent(id);
}

bool Connector::TakePending(int invokeId, AsyncPacketInfo& info)
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    auto entry = m_pending.find(invokeId);
    if (entry == m_pending.end())
        return false;
    info = std::move(entry->second);
    m_pending.erase(entry);
    return true;
}

void Connector::HandleLogoutSent(int invokeId)
{
    AsyncPacketInfo info;
    if (TakePending(invokeId, info)) {
        // No request of this client makes such an entry; kept for the
        // protocol's SnapshotDevice. The callback gets no answer to read.
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (!info.callback.empty() && !m_stopSignal.load() && !m_stopRequested.load()) {
            _AsyncResponseParams params;
            params.code = 0;
            params.response = nullptr;
            runGuarded("Logout callback", [&] { info.callback(params); });
            LogLine(1) << "Logout or SnapshotDevice callback ok";
        } else {
            LogLine(2) << "Logout or SnapshotDevice callback = 0";
        }
    } else {
        {
            std::lock_guard<std::mutex> lock(m_waitersMutex);
        }
        m_waiters.notify_all();
    }
    LogLine(1) << "Logout or SnapshotDevice signal";
}

bool Connector::ReadAvailable()
{
    char buffer[ReadChunk];
    size_t total = 0;
    while (total < ReadBudgetPerPass) {
        long got = 0;
        bool closed = false;
        bool failed = false;
        int errorCode = 0;
        if (m_useTls) {
            TlsConnection::IoStatus status;
            got = m_tls.read(buffer, sizeof buffer, status);
            if (status == TlsConnection::WantRead || status == TlsConnection::WantWrite)
                break;
            closed = status == TlsConnection::Closed;
            failed = status == TlsConnection::Failed;
            if (failed) {
                errorCode = platform::SystemError::lastCode();
                if (errorCode == 0)
                    errorCode = EPROTO;
            }
        } else {
            got = m_socket.receive(buffer, sizeof buffer);
            if (got < 0) {
                if (platform::TcpSocket::isWouldBlock(m_socket.lastError()))
                    break;
                failed = true;
                errorCode = m_socket.lastError();
            } else if (got == 0) {
                closed = true;
            }
        }
        if (closed) {
            LogLine(2) << "Probably remote host will disconnect. Closing connection...";
            FailurePath("Remote host refused connection");
            return false;
        }
        if (failed) {
            LogLine(3) << "Socket error during read data " << errorCode;
            FailurePath("The connection to VELK is not available.");
            return false;
        }
        m_lastReceived = Now();
        m_assembler.append(buffer, static_cast<size_t>(got));
        total += static_cast<size_t>(got);
        if (!DeliverAssembled())
            return false;
    }
    return true;
}

bool Connector::DeliverAssembled()
{
    std::string frame;
    for (;;) {
        if (m_stopSignal.load()) {
            DisconnectPath();
            return false;
        }
        switch (m_assembler.next(frame)) {
        case FrameAssembler::NeedMore:
            return true;
        case FrameAssembler::BadLength:
            LogLine(3) << "Invalid frame length " << m_assembler.badLength() << ", shorter than the frame header";
            LogLine(3) << "Socket error during read data " << EPROTO;
            FailurePath("The connection to VELK is not available.");
            return false;
        case FrameAssembler::FrameReady:
            RouteFrame(frame);
            break;
        }
    }
}

void Connector::RouteFrame(const std::string& frame)
{
    const int id = ReadInvokeId(frame);
    if (id == Frame::EventInvokeId) {
        PushDispatch(AsyncPacketInfo(), frame);
        return;
    }
    AsyncPacketInfo info;
    if (TakePending(id, info)) {
        PushDispatch(std::move(info), frame);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_waitersMutex);
        m_syncResponses.put(frame);
    }
    m_waiters.notify_all();
}

void Connector::PushDispatch(AsyncPacketInfo info, const std::string& frame)
{
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    if (!m_dispatch)
        return;
    ThreadQueue::Item item;
    item.info = std::move(info);
    item.frame = frame;
    m_dispatch->push(std::move(item));
}

void Connector::DisconnectPath()
{
    LogLine(1) << "CSTA Connector: Disconnecting... ";
    SetStopSignal();
    InternalDisconnect();
    LogLine(1) << "CSTA Connector: Disconnect ok, _this=" << this;
}

void Connector::FailurePath(const std::string& reason, bool keepDispatch)
{
    // Waiters first, so a synchronous request on the dispatch thread returns
    // at once and the dispatch thread can be joined without delay.
    SetStopSignal();
    if (!keepDispatch) {
        // Every request in flight is answered once, with no answer, so that
        // nobody waits for it forever; queued frames are dropped.
        std::deque<ThreadQueue::Item> failed;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            for (auto& entry : m_pending) {
                ThreadQueue::Item item;
                item.info = std::move(entry.second);
                failed.push_back(std::move(item));
            }
            m_pending.clear();
        }
        std::unique_ptr<ThreadQueue> dispatch;
        {
            std::lock_guard<std::mutex> lock(m_dispatchMutex);
            dispatch = std::move(m_dispatch);
        }
        if (dispatch)
            dispatch->finishWith(std::move(failed));
        dispatch.reset();
        m_dispatchThreadId.store(std::thread::id());
    }
    RaiseNetworkError(reason);
    DisconnectPath();
}

void Connector::RaiseNetworkError(const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (m_stopRequested.load())
        return;
    const auto& slot = m_handlers.slot<24>();
    if (slot.empty())
        return;
    _NetworkErrParams params;
    params.reason = reason;
    runGuarded("Network error callback", [&] { slot(params); });
}

// ---------------------------------------------------------------------------
// The dispatch thread

void Connector::DispatchItem(ThreadQueue::Item& item)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (m_stopRequested.load()) {
        if (!item.frame.empty())
            LogLine(1) << "Dropped after stop: invokeId=" << ReadInvokeId(item.frame);
        return;
    }
    if (item.frame.empty()) {
        // The connection failed with this request in flight.
        if (!item.info.callback.empty()) {
            _AsyncResponseParams params;
            params.code = 5;
            params.response = nullptr;
            runGuarded("Answer callback", [&] { item.info.callback(params); });
        }
        return;
    }
    const int id = ReadInvokeId(item.frame);
    const std::string body = bodyText(item.frame);
    LogLine(1) << "Async Response <" << id << "> - " << MaskReceivedSecrets(body);
    if (id == Frame::EventInvokeId) {
        DispatchEvent(item.frame);
        return;
    }
    if (item.info.callback.empty()) {
        LogLine(3) << "Callback ptr = 0";
        return;
    }
    if (!item.info.handler.empty()) {
        try {
            item.info.handler(item.info, body);
        } catch (const std::exception& error) {
            LogLine(3) << "Exception in answer callback, invokeId=" << id << ": " << error.what();
        } catch (...) {
            LogLine(3) << "Exception in answer callback, invokeId=" << id;
        }
    }
    if (m_chunkMode) {
        AdaptChunkSize(item.info.time, id);
        LogLine(1) << "CSTA Response after prepare chunk to send";
    }
}

void Connector::DispatchEvent(const std::string& frame)
{
    const std::string root = GetRootName(bodyText(frame));
    if (root.empty()) {
        LogLine(1) << "This is status message";
        return;
    }
    auto handler = m_eventHandlers.find(root);
    if (handler == m_eventHandlers.end() || handler->second.empty())
        return;
    // Nothing the server sends may end the dispatch thread.
    try {
        handler->second(frame);
    } catch (const std::exception& error) {
        LogLine(3) << "Exception in event handler " << root << ": " << error.what();
    } catch (...) {
        LogLine(3) << "Exception in event handler " << root;
    }
}

// ---------------------------------------------------------------------------
// Requests in flight

size_t Connector::pendingCount()
{
    std::lock_guard<std::mutex> lock(m_pendingLock);
    return m_pending.size();
}

int Connector::SendAsync(const std::string& xml, const std::shared_ptr<Request>& reader,
                         const ConnectCallback& callback, bool throttled)
{
    const int id = NextInvokeId();
    std::lock_guard<std::mutex> lock(m_pendingLock);
    AsyncPacketInfo info;
    info.callback = callback;
    info.time = std::time(nullptr);
    info.handler = [this, id, reader](AsyncPacketInfo& packet, const std::string& body) {
        OnAsyncResponse(packet, body, id, reader);
    };
    // The entry exists before the frame can leave, so the answer finds it.
    m_pending[id] = info;
    if (!WritePacket(xml, id, throttled)) {
        m_pending.erase(id);
        return 0;
    }
    return 1;
}

int Connector::Login(const wchar_t* userType, const wchar_t* platform, const wchar_t* version, const wchar_t* userName,
                     const wchar_t* password, int clientType, int serverType, int passwordMode, bool abNotify,
                     int loginCapab, int mediaCapab, bool forced, const wchar_t* dcmode,
                     const ConnectCallback& callback)
{
    if (callback.empty())
        return -1;
    LoginRequest request(userType, platform, version, userName, password, clientType, serverType, passwordMode,
                         abNotify, loginCapab, mediaCapab, forced, dcmode);
    return SendAsync(request.toXml(), std::make_shared<LoginRequest>(), callback, false);
}

int Connector::MonitorStart(const wchar_t* device, const ConnectCallback& callback, bool confEvents)
{
    if (callback.empty())
        return -1;
    MonitorStartRequest request;
    request.device = device ? device : L"";
    return SendAsync(request.monitorXml(confEvents), std::make_shared<MonitorStartRequest>(), callback, true);
}

void Connector::OnAsyncResponse(AsyncPacketInfo& info, const std::string& body, int invokeId,
                                const std::shared_ptr<Request>& reader)
{
    if (reader && reader->parseResponse(body)) {
        CSTAGeneralResponse* answer = reader->getResponse();
        answer->invokeId = invokeId;
        if (const auto* login = dynamic_cast<const LoginResponse*>(answer)) {
            // An answer without "apiversion" reads as 0; the version in use stays.
            if (login->apiVersionPresent && login->apiVersion != m_serverApiVersion.load())
                m_serverApiVersion.store(login->apiVersion);
        }
        _AsyncResponseParams params;
        params.code = 0;
        params.response = answer;
        info.callback(params);
        return;
    }
    OnErrorResponse(body, info);
}

void Connector::OnErrorResponse(const std::string& body, AsyncPacketInfo& info)
{
    ErrorMessage error;
    _AsyncResponseParams params;
    if (error.parseResponse(body)) {
        params.code = 0;
        params.response = error.getResponse();
    } else {
        params.code = 5;
        params.response = nullptr;
    }
    info.callback(params);
}

bool Connector::WaitResponse(int invokeId, std::string& frame)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs.load());
    std::unique_lock<std::mutex> lock(m_waitersMutex);
    if (m_stopSignal.load())
        return false;
    if (m_syncResponses.take(invokeId, frame)) {
        LogLine(1) << "Invoke id found before wait invokeId=" << invokeId;
        return true;
    }
    for (;;) {
        LogLine(1) << "Start wait, invokeId=" << invokeId << " StopSignal=" << m_stopSignal.load();
        if (m_waiters.wait_until(lock, deadline) == std::cv_status::timeout && !m_stopSignal.load()) {
            if (m_syncResponses.take(invokeId, frame)) {
                LogLine(1) << "Invoke id found after wait invokeId=" << invokeId;
                return true;
            }
            LogLine(3) << "Error timeout, invokeId=" << invokeId;
            return false;
        }
        if (m_stopSignal.load()) {
            LogLine(3) << "Stop signal retrieved, invokeId=" << invokeId;
            return false;
        }
        LogLine(1) << "Finish wait, invokeId=" << invokeId;
        if (m_syncResponses.take(invokeId, frame)) {
            LogLine(1) << "Invoke id found after wait invokeId=" << invokeId;
            return true;
        }
        LogLine(3) << "Invoke id not found, continue wait, invokeId=" << invokeId;
    }
}

void Connector::ReadErrorAnswer(const std::string& body, CSTAGeneralResponse& answer)
{
    ErrorMessage error;
    bool accepted = false;
    try {
        accepted = error.parseResponse(body);
    } catch (const std::exception& failure) {
        LogLine(3) << "Exception reading an error answer: " << failure.what();
    }
    if (accepted) {
        answer.isError = true;
        answer.valid = true;
        answer.errorText = error.getResponse()->errorText;
    } else {
        LogLine(3) << "bad error message";
        answer.valid = false;
    }
}

int Connector::ProcessResponse(int invokeId, ResponseParser& request, CSTAGeneralResponse& answer)
{
    LogLine(1) << "ProcessResponse: invokeId=" << invokeId;
    std::string frame;
    const bool found = WaitResponse(invokeId, frame);
    if (m_chunkMode)
        AdaptChunkSize(0, invokeId);
    if (!found)
        return 0;
    const std::string body = bodyText(frame);
    bool accepted = false;
    try {
        accepted = request.parseResponse(body);
    } catch (const std::exception& failure) {
        LogLine(3) << "Exception reading the answer, invokeId=" << invokeId << ": " << failure.what();
    }
    if (accepted) {
        answer.valid = true;
        answer.isError = false;
        return 1;
    }
    LogLine(2) << "Error parsing response with invokeId=" << invokeId;
    ReadErrorAnswer(body, answer);
    return answer.valid ? 1 : 0;
}

// A synchronous request made on the connector thread can never see its
// answer: that thread is the one that reads it.
#define QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id)                                                                         \
    if (IsConnectorThread()) {                                                                                         \
        LogLine(3) << "Synchronous request on the connector thread gets no answer, invokeId=" << (id);                 \
        return 0;                                                                                                      \
    }

int Connector::MakeCall(const wchar_t* callingDevice, const wchar_t* calledNumber, const wchar_t* group,
                        const wchar_t* callerId, const wchar_t* callerName, MakeCallResponse* answer)
{
    if (!answer)
        return -1;
    MakeCallRequest request(callingDevice, calledNumber, group, callerId, callerName);
    const int id = NextInvokeId();
    WritePacket(request.toXml(), id, false);
    QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id)
    std::string frame;
    if (!WaitResponse(id, frame))
        return 0;
    const std::string body = bodyText(frame);
    bool accepted = false;
    try {
        accepted = request.parseResponse(body);
    } catch (const std::exception& failure) {
        LogLine(3) << "Exception reading the answer, invokeId=" << id << ": " << failure.what();
    }
    if (accepted) {
        answer->valid = true;
        answer->isError = false;
        const MakeCallResponse* parsed = request.getMakeCallResponse();
        answer->callID = parsed->callID;
        answer->deviceID = parsed->deviceID;
        answer->calledDevice = toUtf8(calledNumber ? std::wstring(calledNumber) : std::wstring());
    } else {
        LogLine(2) << "Error parsing make call response";
        ReadErrorAnswer(body, *answer);
    }
    return 1;
}

int Connector::GetAgentState(const wchar_t* device, const wchar_t* group, GetAgentStateResponse* answer)
{
    if (!answer)
        return -1;
    GetAgentStateRequest request(device, group);
    const int id = NextInvokeId();
    WritePacket(request.toXml(), id, false);
    QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id)
    const int result = ProcessResponse(id, request, *answer);
    const GetAgentStateResponse* parsed = request.getAgentStateResponse();
    answer->readyState = parsed->readyState;
    answer->presence = parsed->presence;
    answer->roles = parsed->roles;
    return result;
}

int Connector::AssignDevice(const char* deviceType, const char* deviceId, const char* mode, CSTAGeneralResponse* answer)
{
    if (!answer)
        return -1;
    AssignDeviceRequest request(deviceType, deviceId, mode);
    const int id = NextInvokeId();
    WritePacket(request.toXml(), id, false);
    QUORVAN_REFUSE_ON_CONNECTOR_THREAD(id)
    return ProcessResponse(id, request, *answer);
}

#undef QUORVAN_REFUSE_ON_CONNECTOR_THREAD

int Connector::SetStatus(const wchar_t* status, bool automatic)
{
    SetStatusRequest request(status, automatic);
    const int id = NextInvokeId();
    return WritePacket(request.toXml(), id, false) ? 1 : -1;
}
