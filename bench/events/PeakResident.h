#pragma once

#include <fstream>
#include <string>

namespace bench {

// The process's resident memory at its highest since the last
// resetPeakResident() (VmHWM of /proc/self/status), in MiB.
inline double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Lowers the high-water mark to the resident memory now (Linux 4.0 and
// later), so that the next peakResidentMiB() is one benchmark's.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
