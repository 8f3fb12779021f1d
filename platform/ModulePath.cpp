#include "platform/ModulePath.h"

#include <cerrno>
#include <dlfcn.h>
#include <link.h>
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

// The loader's record of the main program.
const link_map* mainProgram()
{
    static const link_map* const map = [] {
        link_map* found = nullptr;
        if (void* self = ::dlopen(nullptr, RTLD_LAZY)) {
            if (::dlinfo(self, RTLD_DI_LINKMAP, &found) != 0)
                found = nullptr;
            ::dlclose(self);
        }
        return found;
    }();
    return map;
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
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) {
        errno = ENOENT;
        return std::nullopt;
    }
    // The loader names the main program by the argv[0] it was started with,
    // "./program" as often as not; the kernel knows its full path.
    if (map == mainProgram() || !map->l_name || map->l_name[0] == '\0')
        return executable();
    return std::string(map->l_name);
}

} // namespace platform
