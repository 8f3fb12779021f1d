#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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
    return QProcess::startDetached(path, arguments) ? Result::Started : Result::Failed;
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
