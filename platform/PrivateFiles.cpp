#include "platform/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

int makeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), OwnerOnlyFolder) == 0)
        return 0;
    const int error = errno;
    struct stat info = {};
    // EEXIST for a folder is fine; a file in its place is not.
    if (error == EEXIST && stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return error;
}

// The folder that holds file; empty for a bare name or one in "/", whose
// folders are nobody's to tighten.
std::string folderOf(const std::string& file)
{
    const std::string::size_type slash = file.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return file.substr(0, slash);
}

} // namespace

int PrivateFiles::makeFolders(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    struct stat info = {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    // Each level in turn, from the top, so that every folder made here gets
    // the owner-only mode.
    std::string::size_type end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string level = path.substr(0, end);
        if (level.empty() || level.back() == '/')
            continue;
        if (const int error = makeFolder(level))
            return error;
    }
    return 0;
}

int PrivateFiles::makeOwnerOnly(const std::string& path)
{
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0)
        return errno;
    if ((info.st_mode & 077) == 0)
        return 0;
    return chmod(path.c_str(), info.st_mode & 07700) == 0 ? 0 : errno;
}

int PrivateFiles::prepareFile(const std::string& file)
{
    const std::string folder = folderOf(file);
    if (!folder.empty()) {
        if (const int error = makeFolders(folder))
            return error;
        if (const int error = makeOwnerOnly(folder))
            return error;
    }
    // No O_TRUNC: an existing file keeps what it holds.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, OwnerOnlyFile);
    if (fd < 0) {
        // A file this user may read but not write is still narrowed.
        const int error = errno;
        return error == EACCES ? makeOwnerOnly(file) : error;
    }
    struct stat info = {};
    int result = 0;
    if (fstat(fd, &info) != 0)
        result = errno;
    else if (!S_ISREG(info.st_mode))
        result = EINVAL;
    else if ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 07700) != 0)
        result = errno;
    close(fd);
    return result;
}

} // namespace platform
