#include "platform/Launcher.h"

#include "platform/SystemError.h"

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
// not copy this process's memory, however large it has grown. Returns 0, or
// the error that kept the program from starting (the kernel's, when exec
// refused it).
int spawnDetached(const QString& path, const QStringList& arguments)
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
    const int initError = posix_spawnattr_init(&attributes);
    if (initError != 0)
        return initError;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error;
    reapWhenDone(child);
    return 0;
}

Launcher::Result resultOfSpawnError(int error)
{
    switch (error) {
    case ENOENT: // also a script whose interpreter is missing
    case ENOTDIR:
        return Launcher::Result::FileNotFound;
    case EACCES:
    case EPERM:
        return Launcher::Result::AccessDenied;
    default:
        return Launcher::Result::Failed;
    }
}

} // namespace

Launcher::~Launcher() = default;

Launcher::Result Launcher::startProgram(const QString& program, const QStringList& arguments)
{
    m_failureReason.clear();
    if (program.isEmpty())
        return failed(Result::FileNotFound, ENOENT);
    const QString path = resolveProgram(program);
    if (path.isEmpty())
        return failed(Result::FileNotFound, ENOENT);
    const QFileInfo file(path);
    if (!file.exists())
        return failed(Result::FileNotFound, ENOENT);
    if (file.isDir() || !hasAnyExecuteBit(file))
        return openUrl(QUrl::fromLocalFile(path));
    if (!file.isExecutable())
        return failed(Result::AccessDenied, EACCES);
    const int error = spawnDetached(path, arguments);
    if (error != 0)
        return failed(resultOfSpawnError(error), error);
    return Result::Started;
}

Launcher::Result Launcher::openUrl(const QUrl& url)
{
    m_failureReason.clear();
    if (!url.isValid() || url.isEmpty())
        return Result::Failed;
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            return failed(Result::FileNotFound, ENOENT);
        if (!file.isReadable())
            return failed(Result::AccessDenied, EACCES);
    }
    return QDesktopServices::openUrl(url) ? Result::Started : Result::Failed;
}

Launcher::Result Launcher::failed(Result result, int errorCode)
{
    m_failureReason = QString::fromStdString(SystemError::describe(errorCode));
    return result;
}

} // namespace platform
