#include "platform/CrashSignals.h"

namespace platform {

bool CrashSignals::install(CrashCallback, void*)
{
    return false;
}

void CrashSignals::uninstall() {}

bool CrashSignals::prepareThread()
{
    return false;
}

} // namespace platform
