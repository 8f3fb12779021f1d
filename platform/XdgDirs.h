#pragma once

#include <optional>
#include <string>

namespace platform {

// The per-user folders of the XDG base-directory rules.
class XdgDirs
{
public:
    static std::string homeDir();
    static std::string dataHome();   // $XDG_DATA_HOME or ~/.local/share
    static std::string configHome(); // $XDG_CONFIG_HOME or ~/.config
    // The private folder for named objects of this user and product:
    // $XDG_RUNTIME_DIR/<product>/, else <tmp>/<product>-<uid>/. Created with
    // mode 0700; refused (nothing returned) when it is not ours or not private.
    static std::optional<std::string> runtimeDir(const std::string& product);
};

} // namespace platform
