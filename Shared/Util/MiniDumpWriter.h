#pragma once

#include <QString>
#include <QVector>

#include <cstddef>

class FixedText;
namespace platform {
struct CrashContext;
}

// The local time of a dump's name, down to milliseconds.
struct DumpTime
{
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned millisecond = 0;

    // Pure arithmetic, usable in a crash path: epochMs (UTC) shifted by
    // offsetSeconds east of UTC.
    static DumpTime fromEpoch(long long epochMs, int offsetSeconds);
    // Year, month, day, hour, minute and second, each followed by its one of
    // the six separators; the caller adds the fraction. Async-signal-safe.
    bool appendTo(FixedText& out, const char* separators) const;
};

// Writes "<folder><prefix>_<major>.<minor>.<build>_YYYY_MM_DD-HH_MM_SS_mmm_<suffix>.dmp"
// into out (capacity bytes with the terminating zero) and returns its length;
// 0 when it does not fit or its file name is longer than the system takes.
// Async-signal-safe.
size_t buildDumpName(char* out, size_t capacity, const char* folder, const char* prefix, unsigned major, unsigned minor,
                     unsigned build, const DumpTime& time, const char* suffix);

// Removes the oldest of this program's dump files in folder (named as above
// with prefix, or with no prefix as the fallback names are) so that keepCount
// stay. Anything else in the folder is left alone; an empty or relative folder
// is refused. False when refused or when a removal failed.
bool pruneDumps(const QString& folder, int keepCount, const QString& prefix = QString());

// Where and how the program's crash dumps are written. The state is process
// wide: every writer sets the same statics, so one may be a temporary.
class MiniDumpWriter
{
public:
    // folder gets "/" unless it ends in "/" or "\"; see setModuleFilter.
    MiniDumpWriter(const QString& folder, int keepCount, int filterMode, const QVector<QString>& modules);

    // 0: nothing; 1: the built-in module names are added; 2: modules are
    // added; 3: the first occurrence of each of modules is taken out; any
    // other mode is logged and changes nothing. The filter only records the
    // choice: every module goes into a dump.
    static void setModuleFilter(int mode, const QVector<QString>& modules);

    static QString folder();
    static int keepCount();
    static QVector<QString> moduleFilter();
    static const QVector<QString>& builtInModules();

    // Set-up, outside any crash: prunes the folder and prepares every
    // buffer, path piece and number the crash path needs (the kernel's
    // release as the version, the local time's offset). False when the
    // dump file's own writer cannot be prepared.
    static bool prepare(const QString& prefix);

    struct DumpResult
    {
        // The dump written; null when there is none.
        const char* path = nullptr;
        // Without a dump: the log record of the step that failed
        // ("CreateFile failed, reason=" or "MiniDumpWriteDump failed,
        // reason=") and its errno.
        const char* failure = nullptr;
        int error = 0;
    };

    // Crash path, async-signal-safe: writes a dump into the folder. A dump
    // that could not be written whole is removed, so no file is left that
    // looks like one. A name that does not fit becomes the short form
    // without prefix.
    static DumpResult writeDump(const platform::CrashContext& context);
};
