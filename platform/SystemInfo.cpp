/*
 * Asks the system for the user, the host, the kernel version and the machine type, and turns the
 * answers into plain strings and numbers. osVersion() combines two sources: the kernel release
 * from uname() goes through parseKernelRelease(), and the description comes from /etc/os-release.
 * Nothing is cached, so each call asks again.
 */
#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::optional<std::string> SystemInfo::userName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system sets no limit, so a fixed size stands in for it.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0 || !found) {
        // getpwuid_r() returns its error code instead of setting errno. A result of 0 with no
        // entry means the user is unknown, which is stored as ENOENT so that the caller finds a
        // reason.
        errno = rc != 0 ? rc : ENOENT;
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

std::optional<std::string> SystemInfo::computerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    return std::string(name);
}

SystemInfo::OsVersion SystemInfo::parseKernelRelease(const std::string& release)
{
    OsVersion version;
    unsigned* parts[] = {&version.major, &version.minor, &version.build};
    size_t pos = 0;
    for (unsigned* part : parts) {
        size_t end = pos;
        unsigned long value = 0;
        // Saturates instead of wrapping: an absurd release string stays absurd, never small.
        constexpr unsigned long cap = 100000000UL;
        while (end < release.size() && release[end] >= '0' && release[end] <= '9') {
            value = value * 10 + static_cast<unsigned long>(release[end++] - '0');
            if (value > cap)
                value = cap;
        }
        if (end == pos)
            break;
        *part = static_cast<unsigned>(value);
        // Stops at the first part not followed by a dot, leaving later parts 0: "6.8-rc1" gives 6,
        // 8, 0.
        if (end >= release.size() || release[end] != '.')
            break;
        pos = end + 1;
    }
    return version;
}

static std::string distributionName()
{
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        const std::string key = "PRETTY_NAME=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        // The length check keeps a lone quote from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<SystemInfo::OsVersion> SystemInfo::osVersion()
{
    utsname names{};
    if (uname(&names) != 0)
        return std::nullopt;
    OsVersion version = parseKernelRelease(names.release);
    // An empty description does not fail the query; the version numbers still stand.
    version.description = distributionName();
    return version;
}

std::string SystemInfo::architectureName(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return "x64";
    if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0)
        return "x86";
    return machine;
}

std::string SystemInfo::architectureName()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return architectureName(names.machine);
}

} // namespace platform
