#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A forked child that runs one function and reports through a pipe, for
// tests between processes. Every wait is bounded; the child is killed and
// reaped when the object goes.
class ChildProcess
{
public:
    // body runs in the child with a function that tells the parent one byte;
    // the child ends with body's result as its exit code.
    explicit ChildProcess(const std::function<int(const std::function<void(char)>& tell)>& body)
    {
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid < 0) {
            for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
                ::close(fd);
            return;
        }
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            s_fromParent() = toChild[0];
            const int writeFd = toParent[1];
            const int code = body([writeFd](char byte) { [[maybe_unused]] auto n = ::write(writeFd, &byte, 1); });
            ::_exit(code);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_fromChild = toParent[0];
        m_toChild = toChild[1];
    }
    ~ChildProcess()
    {
        kill();
        ::close(m_fromChild);
        ::close(m_toChild);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // The next byte the child told, or 0 when none came within timeoutMs.
    char hear(int timeoutMs = 10000)
    {
        pollfd fd{m_fromChild, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&fd, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        char byte = 0;
        if (ready == 1 && ::read(m_fromChild, &byte, 1) == 1)
            return byte;
        return 0;
    }

    // Wakes a child blocked in waitForParent().
    void tell(char byte) { [[maybe_unused]] auto n = ::write(m_toChild, &byte, 1); }

    // In the child: blocks until the parent tells or goes away.
    static char waitForParent()
    {
        char byte = 0;
        [[maybe_unused]] auto n = ::read(s_fromParent(), &byte, 1);
        return byte;
    }

    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        reap();
    }

    // The child's exit code; -1 when it did not exit normally within
    // timeoutMs (it is killed then).
    int exitCode(int timeoutMs = 10000)
    {
        if (m_pid <= 0)
            return m_status;
        // Bounded: poll the pipe's end-of-file, which comes when the child ends.
        pollfd fd{m_fromChild, POLLIN, 0};
        for (;;) {
            int ready;
            do {
                ready = ::poll(&fd, 1, timeoutMs);
            } while (ready < 0 && errno == EINTR);
            if (ready != 1)
                break;
            char byte;
            if (::read(m_fromChild, &byte, 1) <= 0)
                break;
        }
        if (fd.revents == 0) {
            kill(); // did not end in time
            return -1;
        }
        // The pipe closed: the child is ending, so this wait is short.
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    static int& s_fromParent()
    {
        static int fd = -1;
        return fd;
    }
    void reap()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_status = -1;
    }

    pid_t m_pid = -1;
    int m_fromChild = -1;
    int m_toChild = -1;
    int m_status = -1;
};
