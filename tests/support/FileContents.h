#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file the program wrote; empty when it cannot be read, which
// the test's own check on the contents then shows.
inline QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
