#pragma once

#include "Shared/Util/MiniDumpWriter.h"

#include <QString>
#include <QVector>

// The dump writer's settings are process wide: a test that builds a writer
// keeps one of these, so the next test finds the settings this one found.
class SavedDumpWriterSettings
{
public:
    SavedDumpWriterSettings()
        : m_folder(MiniDumpWriter::folder())
        , m_keepCount(MiniDumpWriter::keepCount())
        , m_filter(MiniDumpWriter::moduleFilter())
    {}

    ~SavedDumpWriterSettings()
    {
        // Taking out each name of the filter as it stands empties it.
        MiniDumpWriter::setModuleFilter(3, MiniDumpWriter::moduleFilter());
        // A folder never set has no writer to set it back; any later writer
        // sets its own.
        if (m_folder.isEmpty())
            MiniDumpWriter::setModuleFilter(2, m_filter);
        else
            MiniDumpWriter(m_folder, m_keepCount, 2, m_filter);
    }

    SavedDumpWriterSettings(const SavedDumpWriterSettings&) = delete;
    SavedDumpWriterSettings& operator=(const SavedDumpWriterSettings&) = delete;

private:
    QString m_folder;
    int m_keepCount;
    QVector<QString> m_filter;
};
