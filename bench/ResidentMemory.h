#pragma once

#include <fstream>
#include <string>

namespace bench {

// One "Vm…:" field of /proc/self/status, in MiB.
inline double statusFieldMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

// The process's resident memory now (VmRSS), in MiB.
inline double residentMiB()
{
    return statusFieldMiB("VmRSS:");
}

// The process's resident memory at its highest since the last
// resetPeakResident() (VmHWM), in MiB.
inline double peakResidentMiB()
{
    return statusFieldMiB("VmHWM:");
}

// Lowers the high-water mark to the resident memory now (Linux 4.0 and
// later), so that the next peakResidentMiB() is one benchmark's.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
