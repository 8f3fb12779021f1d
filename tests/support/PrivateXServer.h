#pragma once

// A private X server (Xvfb) for the few tests and benchmarks that need a real
// X11 display. Xvfb picks a free display number itself and writes it to a
// pipe once it takes connections, so runs side by side never share one.
// Every wait is bounded; the server is stopped and reaped when the object goes.

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateXServer
{
public:
    // screen: WIDTHxHEIGHTxDEPTH of its one screen; dpi: its resolution
    // (its size in millimetres follows), as clients that read no resolution
    // setting (Xft through Pango) take it; 0 for Xvfb's own.
    explicit PrivateXServer(int timeoutMs = 20000, const QByteArray& screen = QByteArrayLiteral("1280x1024x24"),
                            int dpi = 0)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            m_error = QStringLiteral("no Xvfb on the PATH (package xvfb; tools/install-deps.sh installs it)");
            return;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            m_error = QStringLiteral("no pipe");
            return;
        }
        const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // Everything the child needs is made before the fork: after it, only
        // calls that are safe in a child of a threaded process.
        const QByteArray path = QFile::encodeName(program);
        const QByteArray displayFd = QByteArray::number(fds[1]);
        const QByteArray resolution = QByteArray::number(dpi);
        const char* const argv[] = {path.constData(),
                                    "-displayfd",
                                    displayFd.constData(),
                                    "-nolisten",
                                    "tcp",
                                    "-screen",
                                    "0",
                                    screen.constData(),
                                    dpi > 0 ? "-dpi" : nullptr,
                                    resolution.constData(),
                                    nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::fcntl(fds[1], F_SETFD, 0);
            if (nullFd >= 0) {
                ::dup2(nullFd, STDIN_FILENO);
                ::dup2(nullFd, STDOUT_FILENO);
                ::dup2(nullFd, STDERR_FILENO);
            }
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (nullFd >= 0)
            ::close(nullFd);
        if (m_pid < 0) {
            ::close(fds[0]);
            m_error = QStringLiteral("cannot fork");
            return;
        }
        m_display = readDisplay(fds[0], timeoutMs);
        ::close(fds[0]);
        if (m_display.isEmpty()) {
            m_error = QStringLiteral("Xvfb gave no display within %1 ms").arg(timeoutMs);
            stop();
        }
    }

    ~PrivateXServer() { stop(); }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool started() const { return !m_display.isEmpty(); }
    // ":N", for DISPLAY.
    QString display() const { return m_display; }
    // Why it did not start.
    QString error() const { return m_error; }

private:
    // The display number Xvfb writes once it is ready, or empty.
    static QString readDisplay(int fd, int timeoutMs)
    {
        QByteArray text;
        pollfd readable{fd, POLLIN, 0};
        for (;;) {
            const int ready = ::poll(&readable, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            char chunk[16];
            const ssize_t n = ready == 1 ? ::read(fd, chunk, sizeof chunk) : 0;
            if (n <= 0)
                return QString();
            text.append(chunk, static_cast<int>(n));
            if (text.contains('\n') || text.size() > 8)
                break;
        }
        bool number = false;
        const int display = text.trimmed().toInt(&number);
        return number ? QStringLiteral(":%1").arg(display) : QString();
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        // A terminated server removes its lock file and socket; one that
        // does not end within 10 s is killed.
        const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        ::kill(m_pid, SIGTERM);
        bool ended = false;
        if (pidFd >= 0) {
            pollfd exited{pidFd, POLLIN, 0};
            int ready;
            do {
                ready = ::poll(&exited, 1, 10000);
            } while (ready < 0 && errno == EINTR);
            ended = ready == 1;
            ::close(pidFd);
        }
        if (!ended)
            ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};
