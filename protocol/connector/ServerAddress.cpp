/*
 * Splits an address setting into host and port, without checking the host. A refused port leaves
 * the host filled in and port 0, while an overlong address leaves both unset, so the port is what
 * tells whether the result is usable.
 */
#include "protocol/connector/ServerAddress.h"

#include "protocol/xml/LogLine.h"

namespace {

constexpr size_t MaxAddressLength = 2047;

// Strict port text: 1-65535, digits only.
int parsePort(const std::string& text)
{
    // At most five digits keep the value at 99999 or less, so int cannot overflow before the range
    // check.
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

} // namespace

ServerAddress ServerAddress::parse(const std::string& address, int defaultPort)
{
    ServerAddress parsed;
    if (address.size() > MaxAddressLength) {
        LogLine(3) << "Address longer than " << MaxAddressLength << " characters, not used";
        return parsed;
    }
    std::string portText;
    bool hasPort = false;
    const size_t bracketEnd = address.find("]:");
    if (!address.empty() && address[0] == '[' && bracketEnd != std::string::npos) {
        // "[v6 address]:port"
        parsed.host = address.substr(1, bracketEnd - 1);
        // For "[::1]:5000" bracketEnd is 4: the host is "::1" and the port text starts at index 6.
        portText = address.substr(bracketEnd + 2);
        hasPort = true;
    } else {
        const size_t colon = address.find(':');
        parsed.host = address.substr(0, colon);
        if (colon != std::string::npos) {
            // "host:" yields an empty port text, which is refused and does not fall back to
            // defaultPort.
            portText = address.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        parsed.port = parsePort(portText);
        if (parsed.port == 0)
            LogLine(3) << "Invalid port \"" << portText << "\" in address " << address;
    } else {
        parsed.port = defaultPort;
    }
    LogLine(1) << "Parsed addr: " << parsed.host << ", port: " << parsed.port;
    return parsed;
}
