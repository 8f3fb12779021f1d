#pragma once

#include <fstream>
#include <string>

namespace bench {

// The process's resident memory now (VmRSS of /proc/self/status), in MiB.
inline double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

} // namespace bench
