/*
 * Turns a registration into a text record and back, so that it can be kept in a shared-memory
 * list. Serializer and parser rely on line position alone, with no field names, so a change to the
 * order must be made in both. The folder list is the one part with a variable number of lines and
 * ends at an empty one. findCrashReportParams() parses the records one by one until a process id
 * matches.
 */
#include "Shared/Util/CrashReportParams.h"

#include "Shared/Util/SharedMemoryImpl.h"

#include <QByteArray>
#include <QList>

namespace {

// Upper-case codes of the programs that share the crash handler; this
// program's own is at index 4.
const char* const ApplicationCodes[] = {"VELK", "ORVA", "ZAVU", "DIRE", "TAVO"};

QByteArray line(QString text)
{
    // A line break inside a field would shift every later field.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The parser drops a carriage return at a line's end, so one kept in a field could be lost
    // there.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.toUtf8() + '\n';
}

quint32 number(const QByteArray& text)
{
    bool ok = false;
    const qulonglong value = QString::fromUtf8(text).toULongLong(&ok, 10);
    // Text that does not convert as a decimal number, or a value past 32 bits such as 4294967296,
    // gives 0 rather than a cut value.
    return ok && value <= 0xffffffffULL ? static_cast<quint32>(value) : 0;
}

} // namespace

// prompt2 can fall back on prompt because the struct declares prompt first: members are
// initialised in declaration order, whatever the order of this list.
CrashReportParams::CrashReportParams(const QString& name, int appCodeIndex, quint32 pid, const QString& mail,
                                     const QString& handler, const QVector<QString>& folderList, const QString& prefix,
                                     const QString& reports, const QString& question, const QString& question2)
    : appName(name)
    , appCode(applicationCode(appCodeIndex))
    , mailbox(mail)
    , handlerPath(handler)
    , folders(folderList)
    , dumpPrefix(prefix)
    , reportsFolder(reports)
    , processId(pid)
    , prompt(question.isEmpty()
                 ? QStringLiteral("%1  experienced a problem. Do you wish to send logs to Quorvan?").arg(name)
                 : question)
    , prompt2(question2.isEmpty() ? prompt : question2)
{}

QString CrashReportParams::applicationCode(int index)
{
    // Index 4 gives TAVO; -1 and 5 are both outside the table and give an empty string.
    if (index < 0 || index >= static_cast<int>(sizeof ApplicationCodes / sizeof ApplicationCodes[0]))
        return {};
    return QString::fromLatin1(ApplicationCodes[index]);
}

SharedBuffer serializeCrashReportParams(const CrashReportParams& params)
{
    QByteArray text;
    text += line(params.appName);
    text += line(params.appCode);
    text += QByteArray::number(params.processId) + '\n';
    text += line(params.mailbox);
    text += QByteArray::number(params.handlerPid) + '\n';
    text += line(params.handlerPath);
    text += line(params.prompt);
    text += line(params.prompt2);
    for (const QString& folder : params.folders) {
        // An empty entry would read as the end of the list.
        if (!folder.isEmpty())
            text += line(folder);
    }
    // Written even with no folders: without it the parser would take the next lines for folders.
    // Folders /a and /b give the lines /a, /b and an empty one.
    text += '\n';
    text += line(params.reportsFolder);
    text += line(params.dumpPrefix);
    return SharedBuffer(text.constData(), text.size());
}

CrashReportParams parseCrashReportParams(const SharedBuffer& record)
{
    const QByteArray text(reinterpret_cast<const char*>(record.data()), record.size());
    QList<QByteArray> lines = text.split('\n');
    // The final line feed leaves an empty piece that is no line.
    if (!lines.isEmpty() && text.endsWith('\n'))
        lines.removeLast();
    int next = 0;
    // Past the last line this gives an empty value, so a short record yields empty fields and zero
    // ids instead of an error.
    const auto take = [&lines, &next]() -> QByteArray {
        if (next >= lines.size())
            return {};
        QByteArray value = lines.at(next++);
        if (value.endsWith('\r'))
            value.chop(1);
        return value;
    };
    CrashReportParams params;
    params.appName = QString::fromUtf8(take());
    params.appCode = QString::fromUtf8(take());
    params.processId = number(take());
    params.mailbox = QString::fromUtf8(take());
    params.handlerPid = number(take());
    params.handlerPath = QString::fromUtf8(take());
    params.prompt = QString::fromUtf8(take());
    params.prompt2 = QString::fromUtf8(take());
    while (next < lines.size()) {
        const QByteArray folder = take();
        // take() has already consumed the empty line, so the next one read is reportsFolder.
        if (folder.isEmpty())
            break;
        params.folders.append(QString::fromUtf8(folder));
    }
    params.reportsFolder = QString::fromUtf8(take());
    params.dumpPrefix = QString::fromUtf8(take());
    return params;
}

SharedBuffer serializePidRecord(quint32 processId)
{
    const QByteArray text = QByteArray::number(processId) + '\n';
    return SharedBuffer(text.constData(), text.size());
}

CrashReportParams findCrashReportParams(SharedMemoryImpl& list, quint32 processId)
{
    const int records = list.count();
    for (int index = 0; index < records; ++index) {
        CrashReportParams params = parseCrashReportParams(list.at(index));
        if (params.processId == processId)
            return params;
    }
    return {};
}
