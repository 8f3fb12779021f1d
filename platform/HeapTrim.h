#pragma once

namespace platform {

// glibc keeps the heap that large blocks leave behind once they are freed,
// so resident memory stays at its peak after a burst of big frames. This
// hands the free pages back to the system.
class HeapTrim
{
public:
    // Gives the free heap pages of every arena back to the system; true when
    // some were given back. Costs a walk over the free blocks: call it after
    // large blocks were freed, not after every small one.
    //
    // The first call also stops glibc from keeping ever more: from then on a
    // block of 1 MiB or more is mapped on its own and unmapped when freed,
    // and a free heap top beyond 1 MiB is given back when a block is freed.
    // glibc would otherwise raise both limits to the largest block freed so
    // far, and malloc_trim cannot shrink the top of a thread's own arena.
    static bool release();

    // The limits release() sets on its first call, set now; called before
    // any thread starts. It also keeps every thread's blocks in the one
    // main heap: glibc gives each thread an arena of its own, and
    // malloc_trim never hands back the free top of such an arena, so a
    // large document parsed on the dispatch thread would stay resident
    // (tens of MiB) until the thread ends.
    static void prepare();
};

} // namespace platform
