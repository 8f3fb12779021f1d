#pragma once

#include <optional>
#include <string>

namespace platform {

// Where a named object of this user lives: a file in the per-user runtime
// folder. Names are plain words; anything that could leave the folder is
// refused.
class RuntimeName
{
public:
    static bool isValid(const std::string& name);
    // The file for name with suffix (".event", ".lock", ...); nothing when
    // the name is refused or the runtime folder is unusable (errno set).
    static std::optional<std::string> path(const std::string& name, const std::string& suffix);
};

} // namespace platform
