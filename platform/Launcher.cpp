#include "platform/Launcher.h"

#include "platform/SystemError.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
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

// The go-between: a vfork child, which shares this process's memory while
// the thread that started it waits, so it only spawns the program, reports
// and leaves; posix_spawn does not copy memory either. It leaves by the raw
// system call, past the exit hooks that sanitizers hang on _exit.
[[noreturn]] __attribute__((noinline, no_sanitize_address)) void
spawnAndLeave(const char* path, const posix_spawnattr_t* attributes, char* const* argv, char* const* envp, int reportFd)
{
    pid_t program = 0;
    const int error = posix_spawn(&program, path, nullptr, attributes, argv, envp);
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
    for (;;)
        ::syscall(SYS_exit_group, 0);
}

// Waits for the go-between, which has ended or is ending, and reads its
// report: 0 once the program runs, else why it could not start.
int reapGoBetween(pid_t goBetween, int reportFd)
{
    int status = 0;
    while (::waitpid(goBetween, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(reportFd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // No report: it died before it could tell.
    return got == static_cast<ssize_t>(sizeof error) ? error : ECHILD;
}

// Starts path with argv[0] = path and no shell, in a session of its own, with
// the caller's signal mask and a broken pipe ending it as it would anywhere
// else. The program runs as a grandchild, so nothing here waits for it.
// Returns 0, or the error that kept the program from starting (the kernel's,
// when exec refused it).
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

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    posix_spawnattr_t attributes;
    const int initError = posix_spawnattr_init(&attributes);
    if (initError != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return initError;
    }
    // No signal handler may run in the go-between, which shares our memory;
    // the program gets the mask the caller had.
    sigset_t all;
    sigset_t callers;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &callers);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &callers);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const pid_t goBetween = ::vfork();
    if (goBetween == 0)
        spawnAndLeave(argv[0], &attributes, argv.data(), environ, report[1]);
    const int forkError = goBetween < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &callers, nullptr);
    ::close(report[1]);
    const int error = goBetween < 0 ? forkError : reapGoBetween(goBetween, report[0]);
    ::close(report[0]);
    posix_spawnattr_destroy(&attributes);
    return error;
}

Launcher::Result resultOfSpawnError(int error)
{
    switch (error) {
    case ENOENT: // also a script whose interpreter is missing
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return Launcher::Result::FileNotFound;
    case EACCES:
    case EPERM:
        return Launcher::Result::AccessDenied;
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD: // a broken program interpreter
        return Launcher::Result::NotAProgram;
    case ETXTBSY:
        return Launcher::Result::FileBusy;
    case E2BIG:
        return Launcher::Result::ArgumentsTooLong;
    case ENOMEM:
        return Launcher::Result::OutOfMemory;
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return Launcher::Result::OutOfResources;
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
    // exec says EACCES for a folder; its own reason is clearer.
    if (QFileInfo(path).isDir())
        return failed(Result::NotAProgram, EISDIR);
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
    return QDesktopServices::openUrl(url) ? Result::Started : Result::NoHandler;
}

Launcher::Result Launcher::failed(Result result, int errorCode)
{
    m_failureReason = QString::fromStdString(SystemError::describe(errorCode));
    return result;
}

} // namespace platform
