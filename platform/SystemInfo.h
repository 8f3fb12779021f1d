#pragma once

#include <optional>
#include <string>

namespace platform {

// Names of the user, the machine and the operating system. Each query that
// can fail returns nothing and leaves the reason in SystemError::lastCode().
class SystemInfo
{
public:
    struct OsVersion
    {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned build = 0;
        std::string description; // the distribution's name, where known
    };

    static std::optional<std::string> userName();
    static std::optional<std::string> computerName();
    static std::optional<OsVersion> osVersion();
    // "x64" on x86_64, "x86" on i386..i686, else the kernel's machine name.
    static std::string architectureName();
    static std::string architectureName(const std::string& machine);
    // Parses a kernel release such as "6.1.0-18-amd64" into its numbers.
    static OsVersion parseKernelRelease(const std::string& release);
};

} // namespace platform
