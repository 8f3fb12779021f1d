#pragma once

#include <string>

// The server's host and port as the settings give them: "host",
// "host:port" or "[v6 address]:port".
struct ServerAddress
{
    std::string host;
    int port = 0; // 0: no valid port

    // Logs a refused address or port; defaultPort for an address without one.
    static ServerAddress parse(const std::string& address, int defaultPort);
};
