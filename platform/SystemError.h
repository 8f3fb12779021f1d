#pragma once

#include <string>

namespace platform {

// The calling thread's last system error and its text, in place of the
// Windows last-error code and FormatMessage.
class SystemError
{
public:
    static int lastCode();
    static void setLastCode(int code);
    // The system's description of code; empty when the system has none.
    static std::string describe(int code);
    // Text of a failed name resolution (getaddrinfo's own codes).
    static std::string describeResolverError(int code);
};

} // namespace platform
