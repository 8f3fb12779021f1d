#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the running program and its loaded modules live on disk.
class ModulePath
{
public:
    // The running program's full path (/proc/self/exe), also when it was
    // started through the loader ("ld-linux-x86-64.so.2 <program>"), whose
    // file the kernel then names.
    static std::optional<std::string> executable();
    // The file of the executable or shared object that holds address: the
    // program by its full path, whatever it was started as; a shared object
    // by the path the loader has for it (full, unless loaded by a relative one).
    static std::optional<std::string> containing(const void* address);
};

} // namespace platform
