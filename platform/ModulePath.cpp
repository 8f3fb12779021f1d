#include "platform/ModulePath.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct Executable
{
    std::optional<std::string> path;
    int error = 0;
    // The kernel's executable, when it is a loader that the program was
    // started through.
    std::optional<std::string> loader;
    // The folder the program was started in, which relative paths among the
    // loader's options are relative to; empty when unknown.
    std::string startFolder;
};

// The program's own argument count, as the loader handed it to the program's
// initialisers (after the loader's own arguments were taken off).
int s_programArguments = 0;

void takeArguments(int argc, char** /*argv*/, char** /*environment*/)
{
    s_programArguments = argc;
}

// glibc calls the initialisers of the program with its arguments.
[[gnu::used, gnu::section(".init_array")]] void (*s_takeArguments)(int, char**, char**) = &takeArguments;

std::optional<std::string> readLink(const char* link, int& error)
{
    // readlink does not say whether it cut the path: grow until it fits.
    for (size_t size = 512; size <= (1u << 20); size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlink(link, buffer.data(), buffer.size());
        if (length < 0) {
            error = errno;
            return std::nullopt;
        }
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
    }
    error = ENAMETOOLONG;
    return std::nullopt;
}

// A file of /proc read whole, up to limit bytes.
std::string readProcFile(const char* path, size_t limit)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

// Started as "<loader> [options] <program>", the kernel ran the loader, which
// then mapped the program itself. The loader's copy of the auxiliary vector
// is made to describe the program; the kernel's, in /proc/self/auxv, still
// describes the file it ran: when its program headers are not the program's,
// that file is not the program, whatever its name or folder.
bool startedThroughALoader()
{
    const void* programHeaders = ModulePath::programHeaders();
    const std::string vector = readProcFile("/proc/self/auxv", 64 * 1024);
    for (size_t at = 0; at + sizeof(ElfW(auxv_t)) <= vector.size(); at += sizeof(ElfW(auxv_t))) {
        ElfW(auxv_t) entry{};
        std::memcpy(&entry, vector.data() + at, sizeof entry);
        if (entry.a_type == AT_PHDR)
            return programHeaders != nullptr && reinterpret_cast<const void*>(entry.a_un.a_val) != programHeaders;
        if (entry.a_type == AT_NULL)
            break;
    }
    return false;
}

Executable readExecutable()
{
    Executable executable;
    executable.path = readLink("/proc/self/exe", executable.error);
    if (!executable.path || !startedThroughALoader())
        return executable;
    // The loader hands the program's path on as AT_EXECFN, as it was given,
    // so relative to the folder we started in.
    executable.loader = executable.path;
    const auto* given = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    char* resolved = given != nullptr ? ::realpath(given, nullptr) : nullptr;
    if (resolved == nullptr) {
        executable.path.reset();
        executable.error = given != nullptr ? errno : ENOENT;
        return executable;
    }
    executable.path = std::string(resolved);
    std::free(resolved);
    if (char* folder = ::getcwd(nullptr, 0)) {
        executable.startFolder = folder;
        std::free(folder);
    }
    return executable;
}

// Read before main, while the current folder is still the one that a
// relative path given to the loader is relative to.
const Executable& startedExecutable()
{
    static const Executable executable = readExecutable();
    return executable;
}

// The loader's own arguments: those of the process's command line before the
// program's path, which starts the program's own arguments.
std::vector<std::string> loaderOptions()
{
    std::vector<std::string> arguments;
    // The kernel's copy of the command line as it was given. Bounded: past
    // the bound the program's arguments cannot be counted off, and the
    // loader's options, few and short, are left out.
    constexpr size_t limit = 1 << 20;
    const std::string text = readProcFile("/proc/self/cmdline", limit);
    if (text.size() >= limit)
        return {};
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        arguments.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    const size_t programs = static_cast<size_t>(s_programArguments);
    if (programs == 0 || arguments.size() <= programs)
        return {};
    return std::vector<std::string>(arguments.begin() + 1, arguments.end() - static_cast<std::ptrdiff_t>(programs));
}

// Text with the relative paths among its items made absolute against folder.
// Items are split at any of separators, which are kept as they were. When
// every item is a folder, an empty one is the current folder; otherwise an
// item is a path only when it holds a slash (a bare name is a library that
// the loader searches for). Items starting with $ORIGIN stay as they are:
// the loader reads them against the program's folder. An item whose full
// path would hold a separator cannot be named in the list and stays as given.
std::string absoluteItems(const std::string& text, const char* separators, bool folders, const std::string& folder)
{
    if (text.empty())
        return text; // an empty list is no list, not the current folder
    std::string out;
    for (size_t at = 0;;) {
        const size_t end = text.find_first_of(separators, at);
        const std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const bool path = folders || item.find('/') != std::string::npos;
        const bool relative = item.empty() || item[0] != '/';
        const bool fromOrigin = item.rfind("$ORIGIN", 0) == 0 || item.rfind("${ORIGIN}", 0) == 0;
        std::string absolute = item;
        if (path && relative && !fromOrigin)
            absolute = folder + (item.empty() || folder.back() == '/' ? "" : "/") + item;
        out += absolute.find_first_of(separators) == std::string::npos ? absolute : item;
        if (end == std::string::npos)
            break;
        out += text[end];
        at = end + 1;
    }
    return out;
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
    const Executable& executable = startedExecutable();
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

std::vector<std::string> ModulePath::startCommand()
{
    const Executable& executable = startedExecutable();
    if (!executable.path)
        return {};
    if (!executable.loader)
        return {*executable.path};
    static const std::vector<std::string> options = absoluteLoaderOptions(loaderOptions(), executable.startFolder);
    std::vector<std::string> command{*executable.loader};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(*executable.path);
    return command;
}

const void* ModulePath::programHeaders()
{
    const void* headers = nullptr;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t /*size*/, void* data) {
            *static_cast<const void**>(data) = info->dlpi_phdr;
            return 1; // the first object is the program itself
        },
        &headers);
    return headers;
}

std::vector<std::string> ModulePath::absoluteLoaderOptions(const std::vector<std::string>& options,
                                                           const std::string& folder)
{
    // The options of ld.so (glibc 2.36) that take an argument, and how it
    // reads their paths: --library-path is a list of folders split at ':'
    // and ';', --preload a list of objects split at ' ' and ':', --audit one
    // split at ':'. --inhibit-rpath names objects as the loader knows them,
    // to compare, not to open; the others take no path.
    std::vector<std::string> out = options;
    if (folder.empty() || folder[0] != '/')
        return out;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        const std::string& option = out[i];
        std::string& argument = out[i + 1];
        if (option == "--library-path")
            argument = absoluteItems(argument, ":;", true, folder);
        else if (option == "--preload")
            argument = absoluteItems(argument, " :", false, folder);
        else if (option == "--audit")
            argument = absoluteItems(argument, ":", false, folder);
        else if (option != "--argv0" && option != "--inhibit-rpath" && option != "--glibc-hwcaps-prepend" &&
                 option != "--glibc-hwcaps-mask")
            continue;
        ++i; // the argument is no option, whatever it reads
    }
    return out;
}

namespace {
[[maybe_unused]] const bool readAtStart = (startedExecutable(), true);
} // namespace

} // namespace platform
