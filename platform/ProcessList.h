#pragma once

#include <string>
#include <vector>

namespace platform {

// Which programs run on this machine, from /proc. A program is known by the
// file name of its executable (the target of /proc/<pid>/exe), never by
// /proc/<pid>/comm, which the kernel cuts at 15 bytes.
class ProcessList
{
public:
    // The lowest process id whose executable's file name equals one of
    // names (exact, case-sensitive); -1 when none does or /proc cannot be
    // read. Processes whose link cannot be read (another user's) are passed.
    static int findByExecutableName(const std::vector<std::string>& names);

    // The full path of the process's executable; empty when it cannot be
    // read. A deleted executable keeps its path, without the kernel's
    // " (deleted)" mark.
    static std::string executablePath(int pid);
};

} // namespace platform
