#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

QString resolveProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/')) || QFileInfo::exists(program))
        return QFileInfo(program).absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

bool hasAnyExecuteBit(const QFileInfo& file)
{
    return file.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// The program's own exit status is nobody's business, but its entry in the
// process table must go when it ends.
void reapWhenDone(pid_t child)
{
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: the child stays in the table until we end.
    }
}

// Starts path with argv[0] = path and no shell, in a session of its own, with
// a broken pipe ending it again as it would anywhere else. posix_spawn does
// not copy this process's memory, however large it has grown.
bool spawnDetached(const QString& path, const QStringList& arguments)
{
    std::vector<QByteArray> encoded;
    encoded.reserve(static_cast<size_t>(arguments.size()) + 1);
    encoded.push_back(QFile::encodeName(path));
    for (const QString& argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    reapWhenDone(child);
    return true;
}

} // namespace

Launcher::~Launcher() = default;

Launcher::Result Launcher::startProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return Result::FileNotFound;
    const QString path = resolveProgram(program);
    if (path.isEmpty())
        return Result::FileNotFound;
    const QFileInfo file(path);
    if (!file.exists())
        return Result::FileNotFound;
    if (file.isDir() || !hasAnyExecuteBit(file))
        return openUrl(QUrl::fromLocalFile(path));
    if (!file.isExecutable())
        return Result::AccessDenied;
    return spawnDetached(path, arguments) ? Result::Started : Result::Failed;
}

Launcher::Result Launcher::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return Result::Failed;
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            return Result::FileNotFound;
        if (!file.isReadable())
            return Result::AccessDenied;
    }
    return QDesktopServices::openUrl(url) ? Result::Started : Result::Failed;
}

} // namespace platform
