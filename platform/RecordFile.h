#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

// A file written one record at a time, each record whole or not at all: a
// write that fails part-way (a full disk, the file-size limit) takes back the
// part that got in, so the file still ends where the record before it ended.
// One writer at a time.
class RecordFile
{
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens path for writing, created owner-only when missing, emptied or
    // (append) kept. Returns 0 or the errno.
    int open(const std::string& path, bool append);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The file's size when it was opened.
    std::uintmax_t sizeAtOpen() const { return m_sizeAtOpen; }

    // Returns 0, or the errno of the write that failed (EFBIG past the
    // file-size limit, ENOSPC on a full disk) after taking back what part of
    // the record got in.
    int write(const char* data, std::size_t size);

    // Tests stand in for write(2), to show a full disk without filling one;
    // nullptr puts the system's call back. For every RecordFile of the
    // process.
    using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
    static void setWriteCall(WriteCall call);

private:
    int m_fd = -1;
    std::uintmax_t m_sizeAtOpen = 0;
};

} // namespace platform
