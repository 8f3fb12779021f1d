/*
 * Appends each request to launches in call order and returns the preset result, so a request
 * answered with a failure is recorded too.
 */
#include "RecordingLauncher.h"

platform::Launcher::Result RecordingLauncher::startProgram(const QString& program, const QStringList& arguments)
{
    Launch launch;
    launch.isProgram = true;
    launch.program = program;
    launch.arguments = arguments;
    launches.append(launch);
    return result;
}

platform::Launcher::Result RecordingLauncher::openUrl(const QUrl& url)
{
    Launch launch;
    launch.url = url;
    launches.append(launch);
    return result;
}
