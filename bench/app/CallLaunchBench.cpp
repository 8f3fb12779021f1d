// One delivered event on a logged-in connection: from the server writing its
// frame to the controller's call action calling the launcher on the GUI
// thread, beside the same frame reaching a plain Delivered handler of the
// library on the same kind of connection (_Baseline). Each runs without and
// with the program's file log (log:0, log:1).
//
// N programs that keep running, started by the launcher, beside the same N
// started by posix_spawn alone (_Baseline); the counters give the threads and
// address space this process gained while they ran.
//
// The benchmarks run on a thread of their own and wait on a condition
// variable; the main thread runs the GUI event loop the controller needs.
#include "../ResidentMemory.h"
#include "../util/InstalledLog.h"
#include "ControllerBench.h"

#include "app/QtUiThread.h"
#include "platform/Launcher.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/Frame.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/FirstPopupProbe.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::connect;
using bench::CountingLauncher;
using bench::deliveredFrame;
using bench::onGuiThread;

// Sends one delivered frame per iteration and waits until arrivals counts it.
void deliverEach(benchmark::State& state, LoopbackTlsServer& server, Arrivals& arrivals)
{
    long sent = 0;
    for (auto _ : state) {
        server.send(deliveredFrame(++sent));
        if (!arrivals.waitFor(sent)) {
            state.SkipWithError("event lost");
            break;
        }
    }
}

void BM_EventLatencyToLaunch(benchmark::State& state)
{
    // A start action on every ringing call.
    bench::startActionOnRinging(false);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting, "--number %CallerNumber%");
    const InstalledLog log(state.range(0) != 0);

    LoopbackTlsServer server;
    Arrivals launches;
    CountingLauncher launcher(&launches);
    std::unique_ptr<QtUiThread> controller = bench::makeController(&launcher);
    if (connect(controller->client(), server) == 0)
        deliverEach(state, server, launches);
    else
        state.SkipWithError("no connection");
    onGuiThread([&] { controller.reset(); });
}
BENCHMARK(BM_EventLatencyToLaunch)->ArgName("log")->Arg(0)->Arg(1)->UseRealTime();

// The same frame on the same kind of connection, to a Delivered handler that
// only counts it.
void BM_EventLatencyToLaunch_Baseline(benchmark::State& state)
{
    const InstalledLog log(state.range(0) != 0);
    LoopbackTlsServer server;
    Arrivals handled;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&handled](const CallParams&) { handled.arrived(); };
    CstaClient client(table);
    if (connect(&client, server) == 0)
        deliverEach(state, server, handled);
    else
        state.SkipWithError("no connection");
    client.CstaDisconnect();
}
BENCHMARK(BM_EventLatencyToLaunch_Baseline)->ArgName("log")->Arg(0)->Arg(1)->UseRealTime();

// ---- programs that keep running ---------------------------------------------

// Batches of programs that wait until their batch is let go. Each program
// holds its batch's FIFO open and reads it; closing the batch's end ends them
// all. Each tells its pid through a report FIFO once it holds the batch's, so
// a batch is known to run without polling.
class WaitingPrograms
{
public:
    WaitingPrograms()
    {
        m_script = m_dir.filePath("waits.sh");
        QFile file(m_script);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nexec 3<\"$1\"\necho $$ > \"$2\"\nread x <&3\n");
        file.close();
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_report = m_dir.filePath("report");
        ::mkfifo(QFile::encodeName(m_report).constData(), 0600);
        m_reportFd = ::open(QFile::encodeName(m_report).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    }
    ~WaitingPrograms()
    {
        letGo();
        if (m_reportFd >= 0)
            ::close(m_reportFd);
    }
    WaitingPrograms(const WaitingPrograms&) = delete;
    WaitingPrograms& operator=(const WaitingPrograms&) = delete;

    // A new batch: a FIFO of its own, so a program of the last batch that has
    // not yet seen its end is not held again.
    bool newBatch()
    {
        letGo();
        m_hold = m_dir.filePath(QStringLiteral("hold-%1").arg(++m_batches));
        if (::mkfifo(QFile::encodeName(m_hold).constData(), 0600) != 0)
            return false;
        m_holdFd = ::open(QFile::encodeName(m_hold).constData(), O_RDWR | O_CLOEXEC);
        return m_holdFd >= 0 && m_reportFd >= 0;
    }

    QString program() const { return m_script; }
    QStringList arguments() const { return {m_hold, m_report}; }

    // Waits until count programs of this batch told their pid (30 s at most).
    bool allRunning(long count)
    {
        long told = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char buffer[4096];
        while (told < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{m_reportFd, POLLIN, 0};
            if (left.count() <= 0 || (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR))
                return false;
            const ssize_t got = ::read(m_reportFd, buffer, sizeof buffer);
            if (got > 0)
                told += std::count(buffer, buffer + got, '\n');
        }
        return true;
    }

    void letGo()
    {
        if (m_holdFd >= 0)
            ::close(m_holdFd);
        m_holdFd = -1;
    }

private:
    QTemporaryDir m_dir;
    QString m_script;
    QString m_report;
    QString m_hold;
    int m_reportFd = -1;
    int m_holdFd = -1;
    int m_batches = 0;
};

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Starts state.range(0) programs per iteration with start, which returns
// false on a failed start; reap (untimed) runs once the batch was let go.
template <typename Start, typename Reap>
void launchBatches(benchmark::State& state, WaitingPrograms& programs, Start start, Reap reap)
{
    const long count = state.range(0);
    const int threadsBefore = threadCount();
    const double addressBefore = bench::statusFieldMiB("VmSize:");
    int threads = 0;
    double address = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!programs.newBatch()) {
            state.SkipWithError("no FIFO");
            break;
        }
        state.ResumeTiming();
        bool started = true;
        for (long i = 0; i < count && started; ++i)
            started = start(programs);
        state.PauseTiming();
        if (!started || !programs.allRunning(count)) {
            state.SkipWithError("a program did not start");
            break;
        }
        threads = std::max(threads, threadCount() - threadsBefore);
        address = std::max(address, bench::statusFieldMiB("VmSize:") - addressBefore);
        programs.letGo();
        reap();
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.counters["address_MiB"] = address;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_LaunchesThatKeepRunning(benchmark::State& state)
{
    WaitingPrograms programs;
    platform::Launcher launcher;
    launchBatches(
        state, programs,
        [&launcher](WaitingPrograms& batch) {
            return launcher.startProgram(batch.program(), batch.arguments()) == platform::Launcher::Result::Started;
        },
        [] {});
}
BENCHMARK(BM_LaunchesThatKeepRunning)->ArgName("programs")->Arg(100)->Arg(1000)->UseRealTime();

// The same programs started by posix_spawn alone, in a session of their own;
// the benchmark reaps them itself once they end.
void BM_LaunchesThatKeepRunning_Baseline(benchmark::State& state)
{
    WaitingPrograms programs;
    std::vector<pid_t> children;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    launchBatches(
        state, programs,
        [&](WaitingPrograms& batch) {
            const QByteArray program = QFile::encodeName(batch.program());
            std::vector<QByteArray> encoded = {program};
            for (const QString& argument : batch.arguments())
                encoded.push_back(QFile::encodeName(argument));
            std::vector<char*> argv;
            for (QByteArray& argument : encoded)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            pid_t child = 0;
            if (posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ) != 0)
                return false;
            children.push_back(child);
            return true;
        },
        [&children] {
            for (const pid_t child : children) {
                while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            children.clear();
        });
    posix_spawnattr_destroy(&attributes);
}
BENCHMARK(BM_LaunchesThatKeepRunning_Baseline)->ArgName("programs")->Arg(100)->Arg(1000)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The child of FirstPopupBench.cpp: a program start of its own, on X11.
    if (argc > 1 && std::strcmp(argv[1], first_popup::Flag) == 0)
        return first_popup::probeMain(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private settings store (Qt takes its place once per process).
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // The chat-client link's channel, which the presence flood's link makes.
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    // No sink outside the log:1 runs.
    boost::log::core::get()->set_logging_enabled(false);
    QApplication application(argc, argv);
    // Pop-ups close themselves; the program's tray keeps it running, here nothing would.
    application.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    std::thread runner([&application] {
        benchmark::RunSpecifiedBenchmarks();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    runner.join();
    benchmark::Shutdown();
    return 0;
}
