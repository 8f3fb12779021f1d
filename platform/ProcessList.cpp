/*
 * Finds a running program by listing the numeric entries of /proc, following each one's exe link
 * and comparing the last part of the path with the wanted names. The ids are gathered and sorted
 * before any link is read, so a process may end in between; its path then comes back empty and the
 * search moves on. Nothing is kept between calls.
 */
#include "platform/ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char DeletedMark[] = " (deleted)";

// A /proc entry's name as a process id, or -1 for anything else.
int processId(const char* name)
{
    if (!name || !*name)
        return -1;
    long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        // The range check below follows each digit, so with a 64-bit long the value cannot
        // overflow however long the name is.
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return -1;
    }
    return static_cast<int>(value);
}

std::vector<int> processIds()
{
    std::vector<int> ids;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return ids;
    while (const dirent* entry = ::readdir(proc)) {
        const int id = processId(entry->d_name);
        if (id > 0)
            ids.push_back(id);
    }
    ::closedir(proc);
    // readdir() promises no order; sorting is what makes the lowest id win when several processes
    // match.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string fileNamePart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string ProcessList::executablePath(int pid)
{
    if (pid <= 0)
        return std::string();
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), &target[0], target.size());
    // A full buffer may mean a cut path: refuse it rather than guess.
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return std::string();
    target.resize(static_cast<size_t>(length));
    // sizeof counts the terminating zero, so the mark is 10 characters long: "/opt/a (deleted)"
    // has 16 and is cut to the 6 of "/opt/a".
    const size_t markLength = sizeof DeletedMark - 1;
    if (target.size() > markLength && target.compare(target.size() - markLength, markLength, DeletedMark) == 0)
        target.resize(target.size() - markLength);
    return target;
}

int ProcessList::findByExecutableName(const std::vector<std::string>& names)
{
    if (names.empty())
        return -1;
    for (const int pid : processIds()) {
        const std::string path = executablePath(pid);
        if (path.empty())
            continue;
        const std::string name = fileNamePart(path);
        if (std::find(names.begin(), names.end(), name) != names.end())
            return pid;
    }
    return -1;
}

} // namespace platform
