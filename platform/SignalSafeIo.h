#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The few system calls a crash path may make: each is async-signal-safe
// (no heap, no locks, no stdio) unless its comment says it is for set-up.
class SignalSafeIo
{
public:
    // Longest path and file name the system takes, terminating zero excluded.
    static constexpr size_t MaxPathLength = 4095;
    static constexpr size_t MaxNameLength = 255;

    // Set-up: a descriptor that appends to the existing file path; -1 on
    // failure.
    static int openForAppend(const std::string& path);
    // Creates or empties path for writing, owner-only; -1 on failure.
    static int createFile(const char* path);
    static bool writeAll(int fd, const void* bytes, size_t count);
    // False when the system reports that written data was lost; the
    // descriptor is gone either way.
    static bool close(int fd);
    static bool removeFile(const char* path);

    // Milliseconds since the epoch, UTC.
    static long long realTimeMs();
    static int processId();
    static int threadId();
    // The calling thread's pthread handle, as the log shows threads.
    static unsigned long long threadHandle();
    // The errno of the last failed call, and a fixed text for it.
    static int lastError();
    static const char* errorText(int code);
    // The code of a path too long for the system.
    static int nameTooLongError();
};

} // namespace platform
