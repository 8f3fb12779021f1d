#include "platform/ModulePath.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Executable
{
    std::optional<std::string> path;
    int error = 0;
};

Executable readExecutable()
{
    // readlink does not say whether it cut the path: grow until it fits.
    for (size_t size = 512; size <= (1u << 20); size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return Executable{std::nullopt, errno};
        if (static_cast<size_t>(length) < buffer.size())
            return Executable{std::string(buffer.data(), static_cast<size_t>(length)), 0};
    }
    return Executable{std::nullopt, ENAMETOOLONG};
}

} // namespace

std::optional<std::string> ModulePath::executable()
{
    // The running program's file does not change: read once.
    static const Executable executable = readExecutable();
    if (!executable.path)
        errno = executable.error;
    return executable.path;
}

std::optional<std::string> ModulePath::containing(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname) {
        errno = ENOENT;
        return std::nullopt;
    }
    std::string name = info.dli_fname;
    // The main program is reported by the name it was started with.
    if (name.empty() || name.find('/') == std::string::npos)
        return executable();
    return name;
}

} // namespace platform
