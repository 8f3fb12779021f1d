#include "platform/MiniDumpFile.h"

namespace platform {

bool MiniDumpFile::prepare()
{
    return false;
}

bool MiniDumpFile::write(int, const CrashContext&)
{
    return false;
}

} // namespace platform
