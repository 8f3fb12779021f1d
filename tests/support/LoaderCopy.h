#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <link.h>

// The dynamic loader this program was started by (its PT_INTERP, say
// "/lib64/ld-linux-x86-64.so.2"); the test programs, built alike, name the
// same one.
inline QString programLoader()
{
    QString loader;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<QString*>(data) =
                        QFile::decodeName(reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
            return 1; // the first object is the program itself
        },
        &loader);
    return loader;
}

// A real copy of the loader under another name in a folder of its own, as a
// relocatable bundle ships one and starts its programs as "<copy> <program>".
class LoaderCopy
{
public:
    explicit LoaderCopy(const QString& name = QStringLiteral("bundled-linker"))
    {
        const QString original = programLoader();
        if (!m_folder.isValid() || original.isEmpty())
            return;
        const QString path = m_folder.filePath(name);
        if (QFile::copy(original, path) &&
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            m_path = path;
    }

    // Empty when the copy could not be made.
    const QString& path() const { return m_path; }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_path;
};
