#pragma once

#include "platform/Launcher.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// A launcher that starts nothing: it records each request and answers with
// the result a test chose.
class RecordingLauncher : public platform::Launcher
{
public:
    struct Launch
    {
        bool isProgram = false;
        QString program;
        QStringList arguments;
        QUrl url;
    };

    Result startProgram(const QString& program, const QStringList& arguments) override;
    Result openUrl(const QUrl& url) override;

    QVector<Launch> launches;
    Result result = Result::Started;
};
