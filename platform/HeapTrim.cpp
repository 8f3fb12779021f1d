#include "platform/HeapTrim.h"

#include <malloc.h>

namespace platform {

bool HeapTrim::release()
{
    // 0: keep no slack at the top of the heap; glibc also returns the whole
    // free pages in the middle of each arena.
    return malloc_trim(0) != 0;
}

} // namespace platform
