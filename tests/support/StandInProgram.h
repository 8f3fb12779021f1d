#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <string>

// A program that runs until killed, started from a real copy of its file
// under the given name (a symbolic link would resolve to the original).
class StandInProgram
{
public:
    StandInProgram(const QTemporaryDir& folder, const QString& name)
    {
        const QString original = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        m_path = folder.filePath(name);
        if (original.isEmpty() || !QFile::copy(original, m_path))
            return;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.start(m_path, {QStringLiteral("60")});
        m_process.waitForStarted(10000);
    }
    ~StandInProgram()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    int pid() const { return m_process.state() == QProcess::Running ? static_cast<int>(m_process.processId()) : -1; }
    std::string path() const { return m_path.toStdString(); }

private:
    QString m_path;
    QProcess m_process;
};
