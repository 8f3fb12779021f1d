#include "protocol/connector/PlainTransport.h"

#include "platform/TcpSocket.h"
#include "protocol/connector/LogLine.h"

PlainTransport::PlainTransport(platform::TcpSocket& socket)
    : m_socket(socket)
{}

int PlainTransport::start(int /*timeoutMs*/, platform::WakeupSignal* /*wakeup*/,
                          const std::function<bool()>& /*shouldStop*/)
{
    LogLine(1) << "TCP Connection OK";
    return 0;
}

Transport::Result PlainTransport::read(char* buffer, size_t size)
{
    Result result;
    result.bytes = m_socket.receive(buffer, size);
    if (result.bytes < 0) {
        result.bytes = 0;
        if (platform::TcpSocket::isWouldBlock(m_socket.lastError())) {
            result.status = WouldBlock;
        } else {
            result.status = Failed;
            result.errorCode = m_socket.lastError();
        }
    } else if (result.bytes == 0) {
        result.status = Closed;
    }
    return result;
}

Transport::Result PlainTransport::write(const char* data, size_t size)
{
    Result result;
    result.bytes = m_socket.send(data, size);
    if (result.bytes < 0) {
        result.bytes = 0;
        if (platform::TcpSocket::isWouldBlock(m_socket.lastError())) {
            result.status = WouldBlock;
        } else {
            result.status = Failed;
            result.errorCode = m_socket.lastError();
        }
    } else if (result.bytes == 0) {
        result.status = WouldBlock;
    }
    return result;
}
