#pragma once

#include "platform/CrashSignals.h"

#include <csignal>
#include <sys/resource.h>

// A file-size limit (RLIMIT_FSIZE) for this process while it lives, with
// SIGXFSZ survived as the program survives it; both are put back after.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::sigaction(SIGXFSZ, nullptr, &m_action);
        platform::CrashSignals::surviveFileSizeLimit();
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limit = m_limit;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::sigaction(SIGXFSZ, &m_action, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction m_action
    {
    };
    rlimit m_limit{};
};
