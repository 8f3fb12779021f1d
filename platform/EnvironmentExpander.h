#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Expands %NAME% references the way the Windows shell does: a known name is
// replaced by its value, an unknown one stays as written, a lone % stays.
// APPDATA stands for the XDG data home when the environment has no APPDATA.
class EnvironmentExpander
{
public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    EnvironmentExpander();
    explicit EnvironmentExpander(Lookup lookup);

    std::string expand(const std::string& text) const;

    static std::optional<std::string> systemLookup(const std::string& name);

private:
    Lookup m_lookup;
};

} // namespace platform
