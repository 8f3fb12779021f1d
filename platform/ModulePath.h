#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where the running program and its loaded modules live on disk.
class ModulePath
{
public:
    // The running program's full path, also when it was started through a
    // dynamic loader ("ld-linux-x86-64.so.2 <program>", or a copy of it under
    // another name as relocatable bundles ship), whose file the kernel then
    // names as the process's executable.
    static std::optional<std::string> executable();
    // The file of the executable or shared object that holds address: the
    // program by its full path, whatever it was started as; a shared object
    // by the path the loader has for it (full, unless loaded by a relative one).
    static std::optional<std::string> containing(const void* address);
    // The command that starts the program as it was started, without its own
    // arguments, from any folder: its full path; when it was started through
    // a loader, the loader's full path, the loader's options (their paths
    // made absolute, see absoluteLoaderOptions), then the program's full
    // path. Empty when the program's path is unknown.
    static std::vector<std::string> startCommand();
    // The loader's options as given in folder, with the relative paths
    // among them (library folders, preloaded and audit objects) made
    // absolute against it; lists keep their separators, and a path that
    // would then hold one of them stays as given. Unchanged when folder is
    // not absolute.
    static std::vector<std::string> absoluteLoaderOptions(const std::vector<std::string>& options,
                                                          const std::string& folder);
    // The program's own program headers as mapped: an address inside the
    // program's file.
    static const void* programHeaders();
};

} // namespace platform
