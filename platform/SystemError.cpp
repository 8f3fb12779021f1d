#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace platform {

int SystemError::lastCode()
{
    return errno;
}

void SystemError::setLastCode(int code)
{
    errno = code;
}

std::string SystemError::describe(int code)
{
    if (code == 0)
        return {};
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0)
        return {};
    return text;
}

std::string SystemError::describeResolverError(int code)
{
    if (code == EAI_SYSTEM)
        return describe(errno);
    const char* text = gai_strerror(code);
    return text ? text : std::string();
}

} // namespace platform
