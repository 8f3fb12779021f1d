#include "platform/ModulePath.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Executable
{
    std::optional<std::string> path;
    int error = 0;
};

Executable readKernelsExecutable()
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

int takeInterpreter(dl_phdr_info* info, size_t /*size*/, void* data)
{
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<const char**>(data) =
                reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    return 1; // the first object is the program itself
}

bool sameFile(const char* one, const char* other)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(one, &first) == 0 && ::stat(other, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Started as "ld-linux-x86-64.so.2 <program>", the kernel ran the loader, and
// /proc/self/exe names it; the loader hands the program's path on as
// AT_EXECFN, as it was given, so relative to the folder we started in.
bool startedThroughTheLoader(const std::string& kernelsExecutable)
{
    const char* interpreter = nullptr;
    ::dl_iterate_phdr(&takeInterpreter, &interpreter);
    return interpreter != nullptr && sameFile(kernelsExecutable.c_str(), interpreter);
}

Executable readExecutable()
{
    Executable executable = readKernelsExecutable();
    if (!executable.path || !startedThroughTheLoader(*executable.path))
        return executable;
    const auto* given = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    char* resolved = given != nullptr ? ::realpath(given, nullptr) : nullptr;
    if (resolved == nullptr)
        return Executable{std::nullopt, given != nullptr ? errno : ENOENT};
    executable.path = std::string(resolved);
    std::free(resolved);
    return executable;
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
    // The loader has no full path of the main program; executable() has.
    if (map == mainProgram() || !map->l_name || map->l_name[0] == '\0')
        return executable();
    return std::string(map->l_name);
}

namespace {
// Read before main, while the current folder is still the one that a
// relative path given to the loader is relative to.
[[maybe_unused]] const bool readAtStart = (ModulePath::executable(), true);
} // namespace

} // namespace platform
