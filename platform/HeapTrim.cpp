#include "platform/HeapTrim.h"

#include <malloc.h>

#include <mutex>

namespace platform {

namespace {

constexpr int MapThreshold = 1024 * 1024;
constexpr int TrimThreshold = 1024 * 1024;

} // namespace

void HeapTrim::prepare()
{
    static std::once_flag fixed;
    std::call_once(fixed, [] {
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, MapThreshold);
        mallopt(M_TRIM_THRESHOLD, TrimThreshold);
    });
}

bool HeapTrim::release()
{
    prepare();
    // 0: keep no slack at the top of the main heap; the free pages in the
    // middle of every arena go back too.
    return malloc_trim(0) != 0;
}

} // namespace platform
