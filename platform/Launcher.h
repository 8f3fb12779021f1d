#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Starts the configured programs and opens the configured web pages of the
// call actions. A program gets its arguments as a list and is never run
// through a shell, so nothing in an argument is interpreted. Tests derive
// from it and record instead of starting anything.
class Launcher
{
public:
    enum class Result
    {
        Started,
        FileNotFound,
        AccessDenied,
        Failed
    };

    Launcher() = default;
    virtual ~Launcher();

    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // program is a path, or a bare name looked up in the current folder and
    // then on PATH. A file that carries no execute permission at all is a
    // document: it is opened with the desktop's handler for its type and the
    // arguments are dropped, as a file manager would. A file that is
    // executable for others but not for this user is refused.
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
