#pragma once

#include "Shared/Util/SharedBuffer.h"

#include <QString>
#include <QtGlobal>
#include <QVector>

class SharedMemoryImpl;

// One program's registration with the crash handler ("appInfo"), stored as a
// text record in the handler's agents list.
struct CrashReportParams
{
    CrashReportParams() = default;
    // appCodeIndex picks an entry of the fixed table of application codes;
    // an index outside it gives the empty code. An empty prompt becomes the
    // default question, an empty prompt2 the prompt.
    CrashReportParams(const QString& appName, int appCodeIndex, quint32 processId, const QString& mailbox,
                      const QString& handlerPath, const QVector<QString>& folders, const QString& dumpPrefix,
                      const QString& reportsFolder, const QString& prompt, const QString& prompt2);

    static QString applicationCode(int index);

    QString appName;
    QString appCode;
    QString mailbox;
    quint32 handlerPid = 0;
    QString handlerPath;
    QVector<QString> folders;
    QString dumpPrefix;
    QString reportsFolder;
    quint32 processId = 0;
    QString prompt;
    QString prompt2;
};

// The text form: one field a line in a fixed order, the folders ended by an
// empty line, UTF-8. A line feed or carriage return inside a field becomes a
// blank and empty folders are left out, so the fields never shift.
SharedBuffer serializeCrashReportParams(const CrashReportParams& params);
CrashReportParams parseCrashReportParams(const SharedBuffer& record);
// The crash notice: the process id in decimal and a line feed.
SharedBuffer serializePidRecord(quint32 processId);
// The first record of list whose processId matches; the empty record if none.
CrashReportParams findCrashReportParams(SharedMemoryImpl& list, quint32 processId);
