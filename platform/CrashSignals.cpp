#include "platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// The minidump writer runs on this stack; sanitizer builds need far more than SIGSTKSZ.
constexpr size_t kAltStackSize = 256 * 1024;
// How long a second crashing thread waits for the first one's dump before dying itself.
constexpr int kOtherThreadWaitMs = 10000;

struct sigaction s_previous[kSignalCount];
std::terminate_handler s_previousTerminate = nullptr;
std::atomic<bool> s_installed{false};
std::atomic<CrashCallback> s_callback{nullptr};
std::atomic<void*> s_user{nullptr};
std::atomic<int> s_crashingThread{0};
std::atomic<bool> s_callbackDone{false};

int currentThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

// The default action for the signal, unblocked, then the signal again: the
// process ends as it would have without us.
[[noreturn]] void dieBy(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), signal);
    // SIGABRT's and SIGTRAP's defaults cannot be ignored, so this is only reached
    // if the kernel refused the signal.
    ::_exit(128 + signal);
}

void waitForFirstCrash()
{
    const timespec step{0, 1000 * 1000};
    for (int waited = 0; waited < kOtherThreadWaitMs && !s_callbackDone.load(); ++waited)
        ::nanosleep(&step, nullptr);
}

// Under a file-size limit a write past it raises SIGXFSZ, whose default
// action would end the process part-way through the dump and its log lines;
// ignored, the write fails with EFBIG and the crash path reports it.
void ignoreFileSizeSignal()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void onFileSizeSignal(int) {}

void onSignal(int signal, siginfo_t* info, void* ucontext)
{
    const int self = currentThreadId();
    int expected = 0;
    if (!s_crashingThread.compare_exchange_strong(expected, self)) {
        // A crash inside the callback must not run it again; another thread's
        // crash waits, bounded, for the dump of the first.
        if (expected != self)
            waitForFirstCrash();
        dieBy(signal);
    }
    ignoreFileSizeSignal();
    CrashContext context;
    context.signal = signal;
    context.code = info != nullptr ? info->si_code : 0;
    context.address = info != nullptr ? info->si_addr : nullptr;
    context.ucontext = ucontext;
    context.threadId = self;
    const CrashCallback callback = s_callback.load();
    if (callback != nullptr)
        callback(context, s_user.load());
    s_callbackDone.store(true);
    dieBy(signal);
}

// An uncaught exception ends in abort(), whose SIGABRT takes the crash path
// with the registers of the terminating thread.
[[noreturn]] void onTerminate()
{
    std::abort();
}

// The alternate stack of one thread, released when the thread ends.
class AltStack
{
public:
    AltStack() = default;
    AltStack(const AltStack&) = delete;
    AltStack& operator=(const AltStack&) = delete;

    ~AltStack()
    {
        if (memory_ == nullptr)
            return;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(mapping_, mappingSize_);
    }

    bool ensure()
    {
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
            current.ss_size >= kAltStackSize)
            return true;
        if (memory_ == nullptr) {
            const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            mappingSize_ = kAltStackSize + page;
            void* mapping = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping == MAP_FAILED)
                return false;
            // A guard page below, so an overflow of the handler itself faults instead of
            // writing over other memory.
            ::mprotect(mapping, page, PROT_NONE);
            mapping_ = mapping;
            memory_ = static_cast<char*>(mapping) + page;
        }
        stack_t stack{};
        stack.ss_sp = memory_;
        stack.ss_size = kAltStackSize;
        return ::sigaltstack(&stack, nullptr) == 0;
    }

private:
    void* mapping_ = nullptr;
    void* memory_ = nullptr;
    size_t mappingSize_ = 0;
};

} // namespace

bool CrashSignals::install(CrashCallback callback, void* user)
{
    if (s_installed.load())
        uninstall();
    const bool stackReady = prepareThread();
    s_callback.store(callback);
    s_user.store(user);
    s_crashingThread.store(0);
    s_callbackDone.store(false);
    bool all = true;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action
        {
        };
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (::sigaction(kSignals[i], &action, &s_previous[i]) != 0)
            all = false;
    }
    s_previousTerminate = std::set_terminate(onTerminate);
    s_installed.store(true);
    return all && stackReady;
}

void CrashSignals::uninstall()
{
    if (!s_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
    std::set_terminate(s_previousTerminate);
    s_previousTerminate = nullptr;
    s_callback.store(nullptr);
    s_user.store(nullptr);
}

bool CrashSignals::surviveFileSizeLimit()
{
    struct sigaction action
    {
    };
    action.sa_handler = onFileSizeSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
}

bool CrashSignals::prepareThread()
{
    thread_local AltStack stack;
    return stack.ensure();
}

} // namespace platform
