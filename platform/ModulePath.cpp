#include "platform/ModulePath.h"

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::optional<std::string> ModulePath::executable()
{
    // readlink does not say whether it cut the path: grow until it fits.
    for (size_t size = 512; size <= (1u << 20); size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
    }
    errno = ENAMETOOLONG;
    return std::nullopt;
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
