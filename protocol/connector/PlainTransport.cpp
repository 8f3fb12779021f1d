#include "protocol/connector/PlainTransport.h"

#include "platform/TcpSocket.h"
#include "protocol/xml/LogLine.h"

PlainTransport::PlainTransport(platform::TcpSocket& socket)
    : m_socket(socket)
{}

int PlainTransport::start(int /*timeoutMs*/, platform::WakeupSignal* /*wakeup*/,
                          const std::function<bool()>& /*shouldStop*/)
{
    LogLine(1) << "TCP Connection OK";
    return 0;
}

namespace {

// What a socket call's byte count means; a read of 0 is the peer's close, a
// write of 0 only a full buffer.
Transport::Result resultOf(const platform::TcpSocket& socket, long bytes, Transport::Status onZero)
{
    Transport::Result result;
    result.bytes = bytes;
    if (bytes < 0) {
        result.bytes = 0;
        if (platform::TcpSocket::isWouldBlock(socket.lastError())) {
            result.status = Transport::WouldBlock;
        } else {
            result.status = Transport::Failed;
            result.errorCode = socket.lastError();
        }
    } else if (bytes == 0) {
        result.status = onZero;
    }
    return result;
}

} // namespace

Transport::Result PlainTransport::read(char* buffer, size_t size)
{
    return resultOf(m_socket, m_socket.receive(buffer, size), Closed);
}

Transport::Result PlainTransport::write(const char* data, size_t size)
{
    return resultOf(m_socket, m_socket.send(data, size), WouldBlock);
}
