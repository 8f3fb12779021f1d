#pragma once

#include <QString>

// Writes the user's saved settings as a configuration file that locks every
// control it governs (every lock "No"); passwords are never exported. The
// text is UTF-8, as its declaration says, with the root "configuration".
// The file is replaced only once the whole text is written: a failed write
// leaves the previous file as it was.
class ConfigWriter
{
public:
    explicit ConfigWriter(const QString& path);

    // False when the file could not be written; errorString() says why.
    bool save();
    QString errorString() const { return m_lastError; }

private:
    // The file's text for the current settings.
    static QByteArray buildText();
    bool fail(const QString& error);

    QString m_path;
    QString m_lastError;
};
