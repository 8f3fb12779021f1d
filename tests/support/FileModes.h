#pragma once

// File modes as the system sees them, for tests of what the program leaves on
// disk.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace filemodes {

// The permission bits of path; -1 when it cannot be read.
inline int of(const QString& path)
{
    struct stat info = {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Writes content to path with exactly those permissions; path again.
inline QString writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.close();
    if (!QFile::setPermissions(path, permissions))
        ADD_FAILURE() << "cannot set the permissions of " << path.toStdString();
    return path;
}

inline bool set(const QString& path, int mode)
{
    return chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// The process's file-creation mask for the life of the object (inherited by
// programs it starts). The usual desktop default 022 lets Qt and Boost make
// files that other users can read, which is what the tests must rule out.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask = 022)
        : m_old(umask(mask))
    {}
    ~ScopedUmask() { umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace filemodes
