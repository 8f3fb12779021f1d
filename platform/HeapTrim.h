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
    static bool release();
};

} // namespace platform
