#pragma once

#include <optional>
#include <string>

namespace platform {

// Where the running program and its loaded modules live on disk.
class ModulePath
{
public:
    // The running executable's full path (/proc/self/exe).
    static std::optional<std::string> executable();
    // The file of the executable or shared object that holds address.
    static std::optional<std::string> containing(const void* address);
};

} // namespace platform
