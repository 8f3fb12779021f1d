#include "platform/AutoStart.h"

#include "platform/XdgDirs.h"

#include <QTextCodec>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool failWith(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// mkdir -p; folders we create are private, as the XDG rules ask.
bool makeDirs(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A value of the entry escapes backslash and the control characters.
std::string escapeValue(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isUtf8(const std::string& text)
{
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    QTextCodec::codecForMib(106)->toUnicode(text.data(), static_cast<int>(text.size()), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

std::string AutoStart::entryPath(const std::string& name)
{
    return XdgDirs::configHome() + "/autostart/" + name + ".desktop";
}

std::string AutoStart::execValue(const std::vector<std::string>& command)
{
    // Each argument in double quotes: inside them ", `, $ and \ take a
    // backslash; % is a field code unless doubled.
    std::string quoted;
    // GLib and KDE look the first word up as a program before they turn %%
    // into % (GLib refuses the entry, KDE the start), and KDE takes the first
    // word without a '=' for the program. A program whose path holds either
    // is started by "nice -n 0", found on every PATH, which runs it in its
    // place with the same arguments, environment and priority. (env would
    // take a path with a '=' for a variable, even after "--".)
    if (!command.empty() && command.front().find_first_of("%=") != std::string::npos)
        quoted = "nice -n 0";
    for (const std::string& argument : command) {
        if (!quoted.empty())
            quoted += ' ';
        quoted += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            if (c == '%')
                quoted += '%';
            quoted += c;
        }
        quoted += '"';
    }
    return escapeValue(quoted);
}

bool AutoStart::enable(const std::string& name, const std::vector<std::string>& command, std::string* error)
{
    const std::string path = entryPath(name);
    if (command.empty()) {
        errno = EINVAL;
        return failWith(error, "no command for " + path);
    }
    // An entry holds UTF-8 text only: GLib and KDE skip one that does not.
    for (const std::string& argument : command)
        if (!isUtf8(argument)) {
            if (error)
                *error = "no entry to start at login written: \"" + argument +
                         "\" is no UTF-8 text, which the desktop's entries must be";
            return false;
        }
    const std::string dir = path.substr(0, path.rfind('/'));
    if (!makeDirs(dir))
        return failWith(error, "cannot create " + dir);

    const std::string text = "[Desktop Entry]\nType=Application\nName=" + escapeValue(name) +
                             "\nExec=" + execValue(command) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";

    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return failWith(error, "cannot create a file in " + dir);
    const bool written = fchmod(fd, 0644) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        if (!written)
            errno = writeErrno;
        const int failure = errno;
        unlink(temp.c_str());
        errno = failure;
        return failWith(error, "cannot write " + temp);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        unlink(temp.c_str());
        errno = renameErrno;
        return failWith(error, "cannot replace " + path);
    }
    return true;
}

bool AutoStart::disable(const std::string& name, std::string* error)
{
    const std::string path = entryPath(name);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return failWith(error, "cannot remove " + path);
    return true;
}

bool AutoStart::isEnabled(const std::string& name)
{
    struct stat info
    {
    };
    return stat(entryPath(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace platform
