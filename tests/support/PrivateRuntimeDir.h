#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Points XDG_RUNTIME_DIR at a fresh folder for the life of the object, so
// named objects of one test never meet those of another.
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir()
        : m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        m_dir.setAutoRemove(true);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateRuntimeDir() { qputenv("XDG_RUNTIME_DIR", m_previous); }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QByteArray m_previous;
    QTemporaryDir m_dir;
};
