/*
 * Resolves per-user folders from the environment, with fallbacks when a variable is unset or
 * relative. Data and configuration paths are only composed, not created; runtimeDir() also creates
 * its folder and checks it through ensurePrivateDir().
 */
#include "platform/XdgDirs.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

static std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // The XDG rules ignore relative paths.
    if (value && value[0] == '/')
        return value;
    return {};
}

std::string XdgDirs::homeDir()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string XdgDirs::dataHome()
{
    std::string dir = absoluteEnv("XDG_DATA_HOME");
    return dir.empty() ? homeDir() + "/.local/share" : dir;
}

std::string XdgDirs::configHome()
{
    std::string dir = absoluteEnv("XDG_CONFIG_HOME");
    return dir.empty() ? homeDir() + "/.config" : dir;
}

static bool ensurePrivateDir(const std::string& path)
{
    // Creates the last path component only; an existing entry goes on to the checks below.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    if (lstat(path.c_str(), &info) != 0)
        return false;
    // One group or other bit is enough to refuse: 0750 & 077 leaves 050.
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

std::optional<std::string> XdgDirs::runtimeDir(const std::string& product)
{
    std::string base = absoluteEnv("XDG_RUNTIME_DIR");
    std::string dir;
    if (!base.empty()) {
        dir = base + "/" + product;
    } else {
        std::string tmp = absoluteEnv("TMPDIR");
        if (tmp.empty())
            tmp = "/tmp";
        // The temporary folder may be shared between users, so the user id keeps their names
        // apart.
        dir = tmp + "/" + product + "-" + std::to_string(geteuid());
    }
    if (!ensurePrivateDir(dir))
        return std::nullopt;
    return dir;
}

} // namespace platform
