/*
 * Keeps crash dumps in a folder and works in two phases. Ordinary code first constructs a writer,
 * which puts folder, count and filter into file-level statics, and then calls the set-up step,
 * which prunes old dumps and copies what a crash needs into one static struct of plain buffers and
 * numbers. The crash path reads only that struct: it builds a path, creates the file and hands the
 * descriptor to the platform's dump writer. A folder set after the set-up step therefore reaches
 * the crash path only when that step runs again.
 */
#include "Shared/Util/MiniDumpWriter.h"

#include "platform/CrashSignals.h"
#include "platform/MiniDumpFile.h"
#include "platform/SignalSafeIo.h"
#include "platform/SystemInfo.h"
#include "Shared/Util/FixedText.h"
#include "Shared/Util/ProxySelector.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace {

// The crash path never reads these three, because Qt strings and containers may allocate; it uses
// the copies in prepared.
QString dumpFolder;
int dumpKeepCount = 0;
QVector<QString> dumpModuleFilter;

// What the crash path needs, made at set-up so that it formats and allocates
// nothing. The folder keeps room for the name behind it.
struct PreparedDump
{
    char folder[platform::SignalSafeIo::MaxPathLength + 1] = {};
    char prefix[platform::SignalSafeIo::MaxNameLength + 1] = {};
    // False sends writeDump straight to the short name.
    bool prefixFits = true;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    int offsetSeconds = 0;
    // DumpResult::path points in here, so it outlives writeDump, but the next call overwrites it.
    char path[platform::SignalSafeIo::MaxPathLength + 1] = {};
};
PreparedDump prepared;

// Must stay made of word characters, or the pattern in pruneDumps no longer finds the dumps.
constexpr const char* DumpSuffix = "cr";
constexpr const char* CreateFileFailed = "CreateFile failed, reason=";
constexpr const char* WriteFailed = "MiniDumpWriteDump failed, reason=";

// Length of the last path piece: "/var/d/a.dmp" with length 12 gives 5; without a slash it is the
// whole length.
size_t nameLengthOf(const char* path, size_t length)
{
    size_t start = length;
    while (start > 0 && path[start - 1] != '/')
        --start;
    return length - start;
}

// The short name when the full one does not fit: no prefix, no version.
size_t buildFallbackName(char* out, size_t capacity, const char* folder, const DumpTime& time, const char* suffix)
{
    if (capacity == 0)
        return 0;
    out[0] = '\0';
    FixedText name(out, capacity);
    name.text(folder);
    name.put('_');
    time.appendTo(name, "__-___");
    name.number(time.millisecond, 3);
    name.put('_');
    name.text(suffix);
    name.text(".dmp");
    if (!name.ok() || name.length() > platform::SignalSafeIo::MaxPathLength)
        return 0;
    return name.length();
}

} // namespace

DumpTime DumpTime::fromEpoch(long long epochMs, int offsetSeconds)
{
    const long long localMs = epochMs + static_cast<long long>(offsetSeconds) * 1000;
    long long days = localMs / 86400000;
    long long msOfDay = localMs % 86400000;
    // Division truncates toward zero, so a time before the epoch needs a borrow: -1 ms gives day 0
    // and -1, which become day -1 and 86399999.
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    DumpTime time;
    time.millisecond = static_cast<unsigned>(msOfDay % 1000);
    time.second = static_cast<unsigned>(msOfDay / 1000 % 60);
    time.minute = static_cast<unsigned>(msOfDay / 60000 % 60);
    time.hour = static_cast<unsigned>(msOfDay / 3600000);
    // Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
    const long long z = days + 719468;
    // Eras are 400-year blocks of 146097 days, and years count from 1 March, so a leap day falls
    // at a year's end. Day 0 gives z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306
    // and monthIndex 10: day 1, month 1, year 369 + 1600 + 1 = 1970.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    time.day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    time.year = static_cast<unsigned>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    return time;
}

// separators must hold at least six characters; the sixth follows the seconds and joins them to
// the caller's milliseconds.
bool DumpTime::appendTo(FixedText& out, const char* separators) const
{
    const unsigned fields[] = {year, month, day, hour, minute, second};
    for (int i = 0; i < 6; ++i) {
        out.number(fields[i], i == 0 ? 4 : 2);
        out.put(separators[i]);
    }
    return out.ok();
}

size_t buildDumpName(char* out, size_t capacity, const char* folder, const char* prefix, unsigned major, unsigned minor,
                     unsigned build, const DumpTime& time, const char* suffix)
{
    if (capacity == 0)
        return 0;
    out[0] = '\0';
    FixedText name(out, capacity);
    name.text(folder);
    name.text(prefix);
    name.put('_');
    name.number(major, 1);
    name.put('.');
    name.number(minor, 1);
    name.put('.');
    name.number(build, 1);
    name.put('_');
    time.appendTo(name, "__-___");
    name.number(time.millisecond, 3);
    name.put('_');
    name.text(suffix);
    name.text(".dmp");
    // Two separate limits: the whole path, and the piece behind the last slash, which a long
    // prefix can exceed even in a short folder.
    if (!name.ok() || name.length() > platform::SignalSafeIo::MaxPathLength ||
        nameLengthOf(out, name.length()) > platform::SignalSafeIo::MaxNameLength) {
        // Emptied so that a cut path cannot be taken for a usable one.
        out[0] = '\0';
        return 0;
    }
    return name.length();
}

bool pruneDumps(const QString& folder, int keepCount, const QString& prefix)
{
    // Qt takes an empty path as the current directory, so it is refused along with relative ones.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        ProxySelector() << "Dump folder refused for pruning: \"" + folder.toStdString() + "\"";
        return false;
    }
    // Prefix and version are optional separately, which covers both the full and the short name.
    // The prefix is escaped so that a dot in it matches only a dot. A changed name layout must be
    // changed here too.
    const QRegularExpression ownDump(QStringLiteral("^(?:%1)?_(?:\\d+\\.\\d+\\.\\d+_)?\\d{4}_\\d{2}_\\d{2}-\\d{2}_"
                                                    "\\d{2}_\\d{2}_\\d{3}_\\w+\\.dmp$")
                                         .arg(QRegularExpression::escape(prefix)));
    // QDir::Time puts the newest first, by modification time and not by the time in the name.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time);
    bool allRemoved = true;
    int kept = 0;
    for (const QFileInfo& entry : entries) {
        if (!ownDump.match(entry.fileName()).hasMatch())
            continue;
        // With five matches and keepCount 3, the two oldest go; zero or less removes every match.
        if (kept < keepCount) {
            ++kept;
            continue;
        }
        // A failed removal is logged and the loop goes on to the remaining dumps.
        if (!QFile::remove(entry.absoluteFilePath())) {
            ProxySelector() << "Can not remove old dump " + entry.absoluteFilePath().toStdString();
            allRemoved = false;
        }
    }
    return allRemoved;
}

MiniDumpWriter::MiniDumpWriter(const QString& folder, int keepCount, int filterMode, const QVector<QString>& modules)
{
    dumpFolder = folder;
    if (!dumpFolder.endsWith(QLatin1Char('/')) && !dumpFolder.endsWith(QLatin1Char('\\')))
        dumpFolder += QLatin1Char('/');
    dumpKeepCount = keepCount;
    setModuleFilter(filterMode, modules);
}

const QVector<QString>& MiniDumpWriter::builtInModules()
{
    // Kept from the Windows build as data; nothing on this system reads it.
    static const QVector<QString> names = {
        QStringLiteral("ntdll.dll"),    QStringLiteral("kernel32.dll"), QStringLiteral("KERNELBASE.dll"),
        QStringLiteral("version.dll"),  QStringLiteral("comctl32.dll"), QStringLiteral("msvcp90.dll"),
        QStringLiteral("MSOINTL.DLL"),  QStringLiteral("RICHED20.DLL"), QStringLiteral("MAPIR.DLL"),
        QStringLiteral("comctl32.dll"), QStringLiteral("msvcp90.dll"),  QStringLiteral("mpr.dll"),
        QStringLiteral("OUTLOOK.EXE")};
    return names;
}

// Works on what earlier calls left and never resets it, so constructing two writers with mode 1
// adds the built-in names twice.
void MiniDumpWriter::setModuleFilter(int mode, const QVector<QString>& modules)
{
    switch (mode) {
    case 0:
        break;
    case 1:
        dumpModuleFilter += builtInModules();
        break;
    case 2:
        dumpModuleFilter += modules;
        break;
    case 3:
        // One equal entry goes per listed name, case-sensitively. The built-in list holds
        // "comctl32.dll" twice, so naming it once leaves a copy.
        for (const QString& name : modules)
            dumpModuleFilter.removeOne(name);
        break;
    default:
        ProxySelector() << "Unsupported filter's value";
        break;
    }
}

QString MiniDumpWriter::folder()
{
    return dumpFolder;
}

int MiniDumpWriter::keepCount()
{
    return dumpKeepCount;
}

QVector<QString> MiniDumpWriter::moduleFilter()
{
    return dumpModuleFilter;
}

bool MiniDumpWriter::prepare(const QString& prefix)
{
    // The result is ignored: failed pruning must not prevent dumps. The next crash adds one file
    // beyond keepCount, until pruning runs again.
    pruneDumps(dumpFolder, dumpKeepCount, prefix);

    const QByteArray folderBytes = QFile::encodeName(dumpFolder);
    // A longer folder is cut to MaxPathLength bytes, which leaves no room for a name, so writeDump
    // reports a too long name instead of writing elsewhere.
    const size_t folderLength = std::min(static_cast<size_t>(folderBytes.size()), sizeof prepared.folder - 1);
    std::memcpy(prepared.folder, folderBytes.constData(), folderLength);
    prepared.folder[folderLength] = '\0';

    // A prefix is one name piece: a separator in it would lead elsewhere.
    QByteArray prefixBytes = QFile::encodeName(prefix);
    prefixBytes.replace('/', '_');
    // A prefix that is too long is dropped whole, not shortened.
    prepared.prefixFits = static_cast<size_t>(prefixBytes.size()) < sizeof prepared.prefix;
    const size_t prefixLength = prepared.prefixFits ? static_cast<size_t>(prefixBytes.size()) : 0;
    std::memcpy(prepared.prefix, prefixBytes.constData(), prefixLength);
    prepared.prefix[prefixLength] = '\0';

    // The kernel's release stands where the Windows version stood.
    if (const auto version = platform::SystemInfo::osVersion()) {
        // Without a version the numbers keep their earlier values, 0.0.0 at first.
        prepared.major = version->major;
        prepared.minor = version->minor;
        prepared.build = version->build;
    }
    // Taken once here; a later change of the local offset, such as summer time, does not show in
    // dump names until the next prepare.
    prepared.offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    return platform::MiniDumpFile::prepare();
}

MiniDumpWriter::DumpResult MiniDumpWriter::writeDump(const platform::CrashContext& context)
{
    using platform::SignalSafeIo;
    DumpResult result;
    const DumpTime time = DumpTime::fromEpoch(SignalSafeIo::realTimeMs(), prepared.offsetSeconds);
    size_t length = 0;
    if (prepared.prefixFits) {
        length = buildDumpName(prepared.path, sizeof prepared.path, prepared.folder, prepared.prefix, prepared.major,
                               prepared.minor, prepared.build, time, DumpSuffix);
    }
    // Reached when the prefix was dropped or the full name did not fit.
    if (length == 0)
        length = buildFallbackName(prepared.path, sizeof prepared.path, prepared.folder, time, DumpSuffix);
    if (length == 0) {
        result.failure = CreateFileFailed;
        result.error = SignalSafeIo::nameTooLongError();
        return result;
    }
    const int fd = SignalSafeIo::createFile(prepared.path);
    if (fd < 0) {
        result.failure = CreateFileFailed;
        result.error = SignalSafeIo::lastError();
        return result;
    }
    int error = 0;
    bool written = platform::MiniDumpFile::write(fd, context, &error);
    // The descriptor is closed in either case, but a close error counts only after a good write,
    // so the first error is the one reported.
    if (!SignalSafeIo::close(fd) && written) {
        written = false;
        error = SignalSafeIo::lastError();
    }
    if (!written) {
        // A partial file would pass for a dump by its name.
        SignalSafeIo::removeFile(prepared.path);
        result.failure = WriteFailed;
        result.error = error;
        return result;
    }
    result.path = prepared.path;
    return result;
}
