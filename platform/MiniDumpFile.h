#pragma once

#include "platform/CrashSignals.h"

namespace platform {

// Writes a minidump ("MDMP", the format debuggers and crash processors read) of this process.
class MiniDumpFile
{
public:
    // Outside the crash (set-up): reserves every buffer the crash path uses. Idempotent.
    static bool prepare();
    // Crash path, async-signal-safe (no heap, no locks): writes an MDMP minidump of this process to fd. False
    // when the dump is not whole (a write or seek failed, say on a full disk), with error set to the errno.
    static bool write(int fd, const CrashContext& context, int* error = nullptr);
};

} // namespace platform
