#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVAN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVAN_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef QUORVAN_SANITIZER_ALLOCATOR
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// The bytes the process's allocator has handed out and not yet taken back:
// the sanitizer's own count under a sanitizer (the bytes asked for), glibc's
// otherwise (with its block headers). Counts every thread: measure where no
// other thread allocates.
inline size_t heapInUse()
{
#ifdef QUORVAN_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
