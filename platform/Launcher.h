#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Starts the configured programs and opens the configured web pages of the
// call actions. A program gets its arguments as a list and is never run
// through a shell, so nothing in an argument is interpreted. Tests derive
// from it and record instead of starting anything.
//
// A started program is not this process's child: a short-lived go-between
// starts it and ends at once, and it alone is waited for, by its pid. The
// program is adopted by init (or the session's subreaper), which reaps it, so
// any number of running programs costs this process no thread and nothing to
// keep.
class Launcher
{
public:
    // Why a launch failed, as far as the user can act on it.
    enum class Result
    {
        Started,
        FileNotFound,     // no such file, or a folder of its path is missing
        AccessDenied,     // not executable for this user, or not readable
        NotAProgram,      // a folder, or a file in no format the system runs
        FileBusy,         // the file is open for writing
        ArgumentsTooLong, // the arguments do not fit the room a new program gets
        OutOfMemory,
        OutOfResources, // a process or descriptor limit
        NoHandler,      // no desktop handler took the address
        Failed
    };

    Launcher() = default;
    virtual ~Launcher();

    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // program is a path, or a bare name looked up in the current folder and
    // then on PATH. It runs in a session of its own, with the caller's signal
    // mask and SIGPIPE at its default. A file the system cannot run is
    // refused, never handed to a desktop handler.
    virtual Result startProgram(const QString& program, const QStringList& arguments);

    // Hands url to the desktop's handler for its scheme; a local file must
    // exist and be readable first.
    virtual Result openUrl(const QUrl& url);

    // Why the last startProgram or openUrl failed, in the system's words
    // (for example "Argument list too long"); empty after a start, and when
    // nothing is known beyond the result.
    QString failureReason() const { return m_failureReason; }

protected:
    // A failure with the reason of the system error code (errno).
    Result failed(Result result, int errorCode);

private:
    QString m_failureReason;
};

} // namespace platform
