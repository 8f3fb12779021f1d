/*
 * Checks a name and joins it, with a suffix, to the per-user runtime folder's path.
 */
#include "platform/RuntimeName.h"

#include "platform/XdgDirs.h"
#include "Version.h"

#include <cerrno>

namespace platform {

bool RuntimeName::isValid(const std::string& name)
{
    if (name.empty() || name.size() > 200 || name == "." || name == "..")
        return false;
    // A slash would lead into another folder, and an embedded zero would end the path early once
    // it is passed as a C string.
    for (const char c : name)
        if (c == '/' || c == '\0')
            return false;
    return true;
}

std::optional<std::string> RuntimeName::path(const std::string& name, const std::string& suffix)
{
    if (!isValid(name)) {
        errno = EINVAL;
        return std::nullopt;
    }
    const auto dir = XdgDirs::runtimeDir(QUORVAN_PRODUCT_NAME);
    if (!dir)
        return std::nullopt;
    return *dir + "/" + name + suffix;
}

} // namespace platform
