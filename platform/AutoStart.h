#pragma once

#include <string>
#include <vector>

namespace platform {

// Starting the program when the user logs on: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<name>.desktop (default ~/.config/autostart).
class AutoStart
{
public:
    // The entry's file for the program name.
    static std::string entryPath(const std::string& name);
    // Writes (or replaces) the entry that runs command (a program and its
    // arguments); the file is replaced whole or not at all. False with error
    // set on failure, and for a command that is not UTF-8 text, which no
    // entry can hold (the entry is then left as it was).
    static bool enable(const std::string& name, const std::vector<std::string>& command, std::string* error = nullptr);
    // Removes the entry; an absent entry is no error.
    static bool disable(const std::string& name, std::string* error = nullptr);
    static bool isEnabled(const std::string& name);
    // The value of the Exec key that runs command: each argument quoted,
    // then the whole escaped as a string value. A program whose path holds
    // a % or a = is started through "nice -n 0" (GLib's and KDE's loaders
    // look the first word up before they expand %%, and KDE skips words
    // with a =).
    static std::string execValue(const std::vector<std::string>& command);
};

} // namespace platform
