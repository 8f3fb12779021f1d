#pragma once

#include <string>

namespace platform {

// Marks, for its lifetime, that the calling thread is inside a wait the
// program cannot bound: a call into another party's code, a parse of a
// document the server sent. The exit names the marks still held when it
// gives up waiting for them. Cheap enough for every frame: a lock and two
// pointer updates, no allocation.
class UnboundedWait
{
public:
    // what: a static text naming the thread and the wait, e.g. "the
    // dispatch thread, inside a frame's parse".
    explicit UnboundedWait(const char* what);
    ~UnboundedWait();

    UnboundedWait(const UnboundedWait&) = delete;
    UnboundedWait& operator=(const UnboundedWait&) = delete;

    // The marks held now, oldest first, joined by "; "; empty when none.
    static std::string held();

private:
    const char* const m_what;
    UnboundedWait* m_previous = nullptr;
    UnboundedWait* m_next = nullptr;
};

} // namespace platform
