/*
 * Keeps the live marks in one process-wide doubly linked list. Construction appends, destruction
 * unlinks, and held() walks from the oldest, all under one mutex.
 */
#include "platform/UnboundedWait.h"

#include <mutex>

namespace platform {

namespace {

std::mutex marksMutex;
UnboundedWait* firstMark = nullptr;
UnboundedWait* lastMark = nullptr;

} // namespace

UnboundedWait::UnboundedWait(const char* what)
    : m_what(what)
{
    std::lock_guard<std::mutex> lock(marksMutex);
    m_previous = lastMark;
    if (lastMark)
        lastMark->m_next = this;
    else
        firstMark = this;
    lastMark = this;
}

UnboundedWait::~UnboundedWait()
{
    std::lock_guard<std::mutex> lock(marksMutex);
    // Threads end their marks in any order, so this one may be in the middle.
    if (m_previous)
        m_previous->m_next = m_next;
    else
        firstMark = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        lastMark = m_previous;
}

std::string UnboundedWait::held()
{
    // The lock also holds off destructors, so no mark vanishes during the walk.
    std::lock_guard<std::mutex> lock(marksMutex);
    std::string text;
    for (const UnboundedWait* mark = firstMark; mark; mark = mark->m_next) {
        if (!text.empty())
            text += "; ";
        text += mark->m_what;
    }
    return text;
}

} // namespace platform
