// A program that installs the crash path and then crashes the way its first
// argument names; its dump goes to the file of its second argument.
#include "platform/CrashSignals.h"
#include "platform/MiniDumpFile.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

// The crashes must reach our handler, not the sanitizers' own reports.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
           "allow_user_segv_handler=1:detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
           "allow_user_segv_handler=1";
}

namespace {

char dumpPath[4096];

void writeDump(const platform::CrashContext& context, void*)
{
    const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    platform::MiniDumpFile::write(fd, context);
    ::close(fd);
}

// Crashes again inside the crash path, after leaving a mark that it ran.
void crashInsideCallback(const platform::CrashContext&, void*)
{
    const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, "callback\n", 9);
        ::close(fd);
    }
    volatile int* volatile target = nullptr;
    *target = 1;
}

[[gnu::noinline]] void crashByNullDereference()
{
    volatile int* volatile target = nullptr;
    *target = 42;
}

[[gnu::noinline]] void crashByAbort()
{
    std::abort();
}

[[gnu::noinline]] int crashByDivision()
{
    volatile int zero = 0;
    volatile int result = 7 / zero;
    return result;
}

volatile int overflowLimit = 1 << 30;

[[gnu::noinline]] int crashByStackOverflow(int depth)
{
    if (depth > overflowLimit)
        return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return crashByStackOverflow(depth + 1) + frame[0];
}

[[gnu::noinline]] void crashOnWorker()
{
    volatile int* volatile target = nullptr;
    *target = 7;
}

[[gnu::noinline]] void crashByException()
{
    throw std::runtime_error("nobody catches this");
}

[[gnu::noinline]] void crashWhileOthersAllocate()
{
    volatile int* volatile target = nullptr;
    *target = 3;
}

[[gnu::noinline]] void crashWhileOthersHoldLocks()
{
    volatile int* volatile target = nullptr;
    *target = 5;
}

// Threads that stay busy inside malloc, for as long as the process lives.
void startAllocators(int count)
{
    static std::atomic<long> rounds{0};
    for (int i = 0; i < count; ++i) {
        std::thread([] {
            platform::CrashSignals::prepareThread();
            for (;;) {
                void* volatile block = std::malloc(64 + static_cast<size_t>(rounds.load() % 4096));
                std::free(block);
                rounds.fetch_add(1);
            }
        }).detach();
    }
    while (rounds.load() < 100000)
        std::this_thread::yield();
}

// A thread that holds stdout's lock and a mutex and never lets them go.
void startLockHolder()
{
    static std::mutex mutex;
    static std::condition_variable never;
    static std::atomic<bool> holding{false};
    std::thread([] {
        std::unique_lock<std::mutex> lock(mutex);
        ::flockfile(stdout);
        holding.store(true);
        never.wait(lock, [] { return false; });
    }).detach();
    while (!holding.load())
        std::this_thread::yield();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strlen(argv[2]) >= sizeof dumpPath) {
        std::fprintf(stderr, "usage: crashchild KIND DUMP\n");
        return 2;
    }
    std::strcpy(dumpPath, argv[2]);
    const std::string kind = argv[1];
    const platform::CrashCallback callback = kind == "nested" ? crashInsideCallback : writeDump;
    if (!platform::MiniDumpFile::prepare() || !platform::CrashSignals::install(callback, nullptr)) {
        std::fprintf(stderr, "crash path not installed\n");
        return 3;
    }
    if (kind == "null" || kind == "nested")
        crashByNullDereference();
    else if (kind == "abort")
        crashByAbort();
    else if (kind == "divide")
        crashByDivision();
    else if (kind == "overflow")
        crashByStackOverflow(0);
    else if (kind == "worker")
        std::thread([] {
            platform::CrashSignals::prepareThread();
            crashOnWorker();
        }).join();
    else if (kind == "exception")
        crashByException();
    else if (kind == "malloc") {
        startAllocators(3);
        crashWhileOthersAllocate();
    } else if (kind == "locks") {
        startLockHolder();
        crashWhileOthersHoldLocks();
    }
    std::fprintf(stderr, "no crash for '%s'\n", kind.c_str());
    return 4;
}
