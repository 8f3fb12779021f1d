// The connector thread of the Connector: the socket to the first address
// that takes it, the transport's start, the connect report, then the
// connection loop (silence, keepalive and sending, the wait on the socket).
#include "protocol/connector/Connector.h"

#include "platform/CrashSignals.h"
#include "platform/SystemError.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/RunGuarded.h"
#include "protocol/xml/LogLine.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

long long millisecondsUntil(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now)
{
    if (then <= now)
        return 0;
    // Rounded up, so the thread never wakes just before the moment and spins.
    return std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
}

} // namespace

void Connector::ReportConnect(int code)
{
    if (m_connectReport) {
        RunGuarded("Connect callback", [&] { m_connectReport(code); });
    } else if (!m_connectCallback.empty()) {
        _AsyncResponseParams params;
        params.code = code;
        params.response = nullptr;
        RunGuarded("Connect callback", [&] { m_connectCallback(params); });
    }
}

void Connector::ConnectorThreadMain()
{
    platform::CrashSignals::prepareThread();
    m_connectorThreadId.store(std::this_thread::get_id());
    // Thread ids are reused once a thread has ended: a later thread of the
    // process must not pass for this connection's own.
    struct ForgetThreadId
    {
        std::atomic<std::thread::id>& id;
        ~ForgetThreadId() { id.store(std::thread::id()); }
    } forgetThreadId{m_connectorThreadId};
    // The loop catches what fails inside it; this is the net under its own
    // way out, so that the thread never ends the process.
    try {
        ConnectAndRun();
    } catch (...) {
        try {
            LogLine(3) << "Connector thread ended by an exception";
            SetStopSignal();
            InternalDisconnect();
        } catch (...) {
        }
    }
}

void Connector::ConnectAndRun()
{
    LogLine(1) << "CSTAConnectorThread started, _this=" << this;
    MoveTo(State::Connecting);
    const int result = Connect();
    const int code = result == 0 ? 0 : 2;
    bool callbackCalled = false;
    if ((m_connectReport || !m_connectCallback.empty()) && !isStopped()) {
        ReportConnect(code);
        callbackCalled = true;
    }
    if (result != 0) {
        if (!callbackCalled) {
            LogLine(3) << "Bad connect callback";
            bool slotSet;
            {
                std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
                slotSet = !m_handlers.slot<EventSlot::NetworkError>().empty();
            }
            if (slotSet) {
                if (!isStopped()) {
                    FailurePath("Bad connect callback", true);
                    return;
                }
                DisconnectPath();
                return;
            }
        }
        if (isStopped()) {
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

int Connector::Connect()
{
    if (m_address.port <= 0) {
        LogLine(3) << "Not connecting: no valid port for host " << m_address.host;
        return -1;
    }
    const platform::ResolveResult resolved = platform::TcpSocket::resolve(m_address.host, m_address.port);
    if (resolved.error != 0) {
        LogLine(3) << "Error returned by getaddrinfo: " << resolved.errorText;
        return 1;
    }
    const int connectTimeoutMs = static_cast<int>(m_options.connectTimeout.count());
    bool anySocket = false;
    bool connected = false;
    for (const platform::SocketAddress& address : resolved.addresses) {
        if (isStopped())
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
        if (m_options.sendBufferBytes > 0 && !m_socket.setSendBufferSize(m_options.sendBufferBytes))
            LogLine(2) << "Send buffer of " << m_options.sendBufferBytes << " bytes not set (" << m_socket.lastError()
                       << ")";
        int errorCode = 0;
        const auto outcome =
            m_socket.connect(address, connectTimeoutMs, &m_wakeup, errorCode, [this] { return isStopped(); });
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

    const int started = m_transport->start(connectTimeoutMs, &m_wakeup, [this] { return isStopped(); });
    if (started != 0)
        return started;
    MoveTo(State::Connected);
    m_lastKeepalive = Now();
    m_readHold.restart();
    return 0;
}

int Connector::InternalDisconnect()
{
    LogLine(1) << "CSTA connector InternalDisconnect";
    m_transport->release();
    if (m_socket.isOpen()) {
        m_socket.shutdownBoth();
        m_socket.close();
    }
    LogLine(1) << "CSTA connector InternalDisconnect Done";
    return 0;
}

void Connector::RunLoop()
{
    for (;;) {
        bool goOn = false;
        // Nothing the server sends may end the process. What fails here
        // outside a frame's own handling (FrameAssembler::Dropped) leaves the
        // stream or the queues in a state nobody can vouch for: the
        // connection ends as a lost one.
        try {
            goOn = RunPass();
        } catch (const std::exception& error) {
            LogLine(3) << "Connector thread failed: " << error.what();
            FailurePath("The connection to VELK is not available.");
        } catch (...) {
            LogLine(3) << "Connector thread failed: unknown exception";
            FailurePath("The connection to VELK is not available.");
        }
        if (!goOn)
            return;
    }
}

bool Connector::RunPass()
{
    if (isStopped()) {
        DisconnectPath();
        return false;
    }
    // Frames assembled before reading was held go on first, once the
    // dispatch queue has room again.
    if (m_readHold.held() && !DeliverAssembled())
        return false;
    // The silence is looked at before a keepalive that is due goes out.
    if (!CheckSilence() || !SendStep())
        return false;

    bool readable = !m_readHold.held() && m_transport->hasPendingBytes();
    if (!readable && !WaitForSocket(readable))
        return false;
    if (!readable)
        return true;
    if (m_readHold.held()) {
        // An error or hang-up: reading finds it once it resumes.
        m_readHold.troubleSeen();
        return true;
    }
    if (isStopped()) {
        DisconnectPath();
        return false;
    }
    return ReadAvailable();
}

bool Connector::CheckSilence()
{
    // Every keepalive is answered: this much silence means a dead path,
    // which TCP alone would notice only after many minutes.
    const auto silenceLimit = m_options.silenceLimit();
    const std::optional<ReadHold::TimePoint> silenceEnds = m_readHold.silenceEnds(silenceLimit);
    if (!silenceEnds || Now() < *silenceEnds)
        return true;
    LogLine(3) << "Nothing received from the server for " << silenceLimit.count() << " s";
    LogLine(3) << "Socket error during read data " << ETIMEDOUT;
    FailurePath("The connection to VELK is not available.");
    return false;
}

bool Connector::SendStep()
{
    const auto now = Now();
    if (!m_sender.keepaliveQueued() && std::chrono::duration_cast<std::chrono::seconds>(now - m_lastKeepalive).count() >
                                           m_options.keepalivePeriod.count()) {
        m_lastKeepalive = now;
        m_sender.queueKeepalive(MakeFrame("<keepalive/>", NextInvokeId()));
    }
    if (m_sender.step(*m_transport) == FrameSender::Failed) {
        LogLine(3) << "Socket error during sending data " << m_sender.errorCode();
        FailurePath("Socket error during sending data <" + std::to_string(m_sender.errorCode()) + ">.");
        return false;
    }
    if (m_sender.stalled() && Now() - m_sender.stalledSince() >= m_options.sendTimeout) {
        LogLine(3) << "Send timed out: the server took no data for " << m_options.sendTimeout.count() << " ms";
        LogLine(3) << "Socket error during sending data " << ETIMEDOUT;
        FailurePath("Socket error during sending data <" + std::to_string(ETIMEDOUT) + ">.");
        return false;
    }
    return true;
}

bool Connector::WaitForSocket(bool& readable)
{
    const auto now = Now();
    ReadHold::TimePoint until = m_lastKeepalive + m_options.keepalivePeriod + std::chrono::seconds(1);
    if (const std::optional<ReadHold::TimePoint> silenceEnds = m_readHold.silenceEnds(m_options.silenceLimit()))
        until = std::min(until, *silenceEnds);
    if (m_sender.stalled())
        until = std::min(until, m_sender.stalledSince() + m_options.sendTimeout);
    const long long timeoutMs = std::min(millisecondsUntil(until, now), 24LL * 3600 * 1000);
    if (m_readHold.trouble()) {
        // poll() would report the socket's error at once, again and again:
        // only the dispatch thread's wake-up (or a timer) ends it.
        if (m_wakeup.wait(std::chrono::milliseconds(timeoutMs)))
            m_wakeup.clear();
        return true;
    }
    const platform::SocketWait waited =
        m_socket.wait(!m_readHold.held(), m_sender.waitsForWritable(), static_cast<int>(timeoutMs), &m_wakeup);
    switch (waited.outcome) {
    case platform::SocketWait::Failed:
        LogLine(2) << "Probably network error";
        if (waited.errorCode == EINTR || waited.errorCode == EAGAIN)
            return true;
        LogLine(3) << "Socket error " << waited.errorCode;
        FailurePath("Socket error <" + std::to_string(waited.errorCode) + ">.");
        return false;
    case platform::SocketWait::Woken:
        m_wakeup.clear();
        return true;
    case platform::SocketWait::TimedOut:
        return true;
    case platform::SocketWait::Ready:
        readable = waited.readable;
        break;
    }
    return true;
}
