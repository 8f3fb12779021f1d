// What a delivered call pays per setting it reads and per line it logs,
// beside the same work done directly: a value from a QSettings kept open,
// and the same bytes appended to a file with one write each.
#include "InstalledLog.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A private store holding one value; Qt takes the store's place once per
// process, so one folder serves the whole run.
class PrivateStore
{
public:
    PrivateStore()
    {
        static QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting, "--number %CallerNumber%");
    }
};

void BM_ReadSetting(benchmark::State& state)
{
    const PrivateStore store;
    const InstalledLog log(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(QtUtil::ReadSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting));
}
BENCHMARK(BM_ReadSetting)->ArgName("log")->Arg(0)->Arg(1);

void BM_ReadSetting_Baseline(benchmark::State& state)
{
    const PrivateStore store;
    const InstalledLog log(state.range(0) != 0);
    QScopedPointer<QSettings> settings(QtUtil::CreateSettings(QSettings::UserScope));
    const QString key = QString::fromLatin1(SettingsKeys::CmdLineSetting);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings->value(key).toString());
}
BENCHMARK(BM_ReadSetting_Baseline)->ArgName("log")->Arg(0)->Arg(1);

// A line of the kind a delivered call writes.
void BM_LogLine(benchmark::State& state)
{
    const InstalledLog log(state.range(0) != 0);
    const std::string number = "030123456";
    for (auto _ : state)
        APP_LOG_AT("CallActions::launch") << "app=/opt/crm/bin/crm, exec=--number " << number;
}
BENCHMARK(BM_LogLine)->ArgName("log")->Arg(0)->Arg(1);

// The same record's bytes formatted by hand and written with one call.
void BM_LogLine_Baseline(benchmark::State& state)
{
    QTemporaryDir dir;
    const int fd = ::open(QFile::encodeName(dir.filePath("bench.log")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::string number = "030123456";
    char line[256];
    long n = 0;
    for (auto _ : state) {
        const int length = std::snprintf(line, sizeof line,
                                         "[2026-Dec-13 04:21:33.%06ld] [0x00007f0123456789]: CallActions::launch; "
                                         "app=/opt/crm/bin/crm, exec=--number %s\n",
                                         ++n % 1000000, number.c_str());
        benchmark::DoNotOptimize(::write(fd, line, static_cast<size_t>(length)));
    }
    ::close(fd);
}
BENCHMARK(BM_LogLine_Baseline);

} // namespace
