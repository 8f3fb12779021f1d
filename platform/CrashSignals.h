#pragma once

namespace platform {

// What the crash handler knows about the fault that brought it in.
struct CrashContext
{
    int signal = 0;                 // SIGSEGV...; SIGABRT for std::terminate
    int code = 0;                   // si_code
    const void* address = nullptr;  // si_addr
    const void* ucontext = nullptr; // the signal's ucontext_t, null when none
    int threadId = 0;               // the crashing thread (gettid)
};

using CrashCallback = void (*)(const CrashContext& context, void* user);

// Catches the fatal signals of the process and hands them to one callback.
class CrashSignals
{
public:
    // SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS with SA_SIGINFO|SA_ONSTACK, previous actions kept;
    // std::set_terminate leads to the same path; an alternate stack for the calling thread. The callback runs once
    // (a second crash while it runs goes straight to the default action), in signal context, with SIGXFSZ
    // ignored so that a write past a file-size limit fails instead of ending the process; afterwards the
    // process dies by the same signal (default action restored, signal re-raised).
    static bool install(CrashCallback callback, void* user);
    // Restores the previous actions and terminate handler.
    static void uninstall();
    // For the whole process, from the start: a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG
    // instead of ending the process by SIGXFSZ. The signal is caught by a handler that does nothing rather than
    // ignored, so that programs we start get its default action back when they exec. Call before any thread
    // starts.
    static bool surviveFileSizeLimit();
    // An alternate signal stack for the calling thread (the program's own threads call it when they start) so a
    // stack overflow is caught; released when the thread ends.
    static bool prepareThread();
};

} // namespace platform
