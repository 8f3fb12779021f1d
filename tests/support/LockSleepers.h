#pragma once

#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Whether a thread of this process sleeps on a lock that lies within the
// object at [object, object + size): a futex wait on an address there, as
// /proc tells of each thread's system call. A test that holds a lock sees so,
// without sleeping, that another thread has reached it and waits.
inline bool aThreadSleepsOnALockIn(const void* object, size_t size)
{
    const auto begin = reinterpret_cast<uintptr_t>(object);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // "202 0x7f... ..." while in futex(), "running" or "-1 ..." otherwise.
        std::ifstream file(task.path() / "syscall");
        long number = -1;
        std::string address;
        if (!(file >> number >> address) || number != SYS_futex)
            continue;
        const uintptr_t word = std::stoull(address, nullptr, 16);
        if (word >= begin && word < begin + size)
            return true;
    }
    return false;
}
