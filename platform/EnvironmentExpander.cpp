/*
 * Replaces %NAME% references in one pass from left to right, asking a replaceable lookup for each
 * name. Inserted values are not scanned again, so a value that contains % cannot start another
 * expansion.
 */
#include "platform/EnvironmentExpander.h"

#include "platform/XdgDirs.h"

#include <cstdlib>

namespace platform {

EnvironmentExpander::EnvironmentExpander()
    : m_lookup(&EnvironmentExpander::systemLookup)
{}

EnvironmentExpander::EnvironmentExpander(Lookup lookup)
    : m_lookup(std::move(lookup))
{}

std::optional<std::string> EnvironmentExpander::systemLookup(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    // Reached only when the variable is not set at all; one set to an empty string was returned
    // above.
    if (name == "APPDATA" || name == "LOCALAPPDATA")
        return XdgDirs::dataHome();
    return std::nullopt;
}

std::string EnvironmentExpander::expand(const std::string& text) const
{
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        if (open == std::string::npos) {
            result.append(text, pos, std::string::npos);
            break;
        }
        result.append(text, pos, open - pos);
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            result.append(text, open, std::string::npos);
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value;
        // An empty name, as in %%, is not looked up and stays as written.
        if (!name.empty() && m_lookup)
            value = m_lookup(name);
        if (value) {
            result += *value;
            pos = close + 1;
        } else {
            // The closing % may open the next reference, as on Windows.
            result.append(text, open, close - open);
            // With A known as 1 and x unknown, "%x%A%" first copies "%x", then reads %A% from the
            // second % on and gives "%x1".
            pos = close;
        }
    }
    return result;
}

} // namespace platform
