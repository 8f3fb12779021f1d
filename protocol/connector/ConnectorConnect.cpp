// Connection set-up of the Connector, on the connector thread: the socket to
// the first address that takes it, the transport's start, the connect
// report, then the connection loop.
#include "protocol/connector/Connector.h"

#include "platform/CrashSignals.h"
#include "platform/SystemError.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/RunGuarded.h"
#include "protocol/xml/LogLine.h"

#include <cerrno>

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
    m_lastReceived = m_lastKeepalive;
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
