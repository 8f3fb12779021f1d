#pragma once

#include "protocol/events/StoreBound.h"

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

// A list, oldest entry first, that outside data fills, held within its
// StoreLimits: entries, and bytes as footprint counts them for each entry.
// Entries change only through the list, so that it always knows its size.
//
// Past the bound a new entry is refused (pushOrRefuse, assign) or the oldest
// ones give way (pushDroppingOldest). Either way onOverflow runs with the
// entry left out, but only for the first one of a flood (see StoreBound):
// one log line per flood, also when the flood comes as lists that replace
// one another (assign). Erasing is the ordinary way out, which can end a
// flood. Not thread-safe: the owner's lock covers it.
template <typename T> class BoundedList
{
public:
    using Footprint = size_t (*)(const T&);
    using const_iterator = typename std::deque<T>::const_iterator;

    BoundedList(StoreLimits limits, Footprint footprint)
        : m_bound(limits)
        , m_footprint(footprint)
    {}

    // Appends value when it fits; otherwise the list stays as it is.
    template <typename OnOverflow> bool pushOrRefuse(T value, const OnOverflow& onOverflow)
    {
        const size_t bytes = m_footprint(value);
        if (!m_bound.fits(bytes))
            return refuse(value, onOverflow);
        m_items.push_back(std::move(value));
        m_bound.added(bytes);
        return true;
    }

    // Appends value, the oldest entries giving way until it fits. A value
    // that would not fit the empty list is refused and nothing gives way.
    template <typename OnOverflow> bool pushDroppingOldest(T value, const OnOverflow& onOverflow)
    {
        const size_t bytes = m_footprint(value);
        if (!m_bound.fitsAlone(bytes))
            return refuse(value, onOverflow);
        // One line at most, even when many give way to one large entry.
        bool logged = false;
        while (!m_bound.fits(bytes) && !m_items.empty()) {
            if (m_bound.overflowed() && !logged)
                onOverflow(m_items.front());
            logged = true;
            m_bound.gaveWay(m_footprint(m_items.front()));
            m_items.pop_front();
        }
        m_items.push_back(std::move(value));
        m_bound.added(bytes);
        return true;
    }

    // The list becomes values in their order, as far as they fit; the rest
    // are refused as by pushOrRefuse. The old entries give way to the new
    // ones: a list replaced by another one over the bound during a flood
    // logs no more, and a new list within half the bound ends the flood.
    template <typename OnOverflow> void assign(std::vector<T> values, const OnOverflow& onOverflow)
    {
        for (const T& old : m_items)
            m_bound.gaveWay(m_footprint(old));
        m_items.clear();
        for (T& value : values)
            if (!pushOrRefuse(std::move(value), onOverflow))
                break;
        m_bound.settle();
    }

    // Puts value in the place of the entry at position when it fits there;
    // otherwise that entry goes and value is appended as by
    // pushDroppingOldest.
    template <typename OnOverflow> bool replace(size_t position, T value, const OnOverflow& onOverflow)
    {
        const size_t bytes = m_footprint(value);
        m_bound.gaveWay(m_footprint(m_items[position]));
        if (m_bound.fits(bytes)) {
            m_items[position] = std::move(value);
            m_bound.added(bytes);
            return true;
        }
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
        return pushDroppingOldest(std::move(value), onOverflow);
    }

    void erase(size_t position) { erase(begin() + static_cast<std::ptrdiff_t>(position)); }
    const_iterator erase(const_iterator it) { return erase(it, it + 1); }
    const_iterator erase(const_iterator first, const_iterator last)
    {
        for (const_iterator it = first; it != last; ++it)
            m_bound.removed(m_footprint(*it));
        return m_items.erase(first, last);
    }
    // Removes every entry for which drop(entry) is true.
    template <typename Drop> void eraseIf(const Drop& drop)
    {
        for (const_iterator it = begin(); it != end();) {
            if (drop(*it))
                it = erase(it);
            else
                ++it;
        }
    }
    void popFront() { erase(begin()); }
    void clear()
    {
        m_items.clear();
        m_bound.clear();
    }

    const T& operator[](size_t position) const { return m_items[position]; }
    const T& front() const { return m_items.front(); }
    const_iterator begin() const { return m_items.cbegin(); }
    const_iterator end() const { return m_items.cend(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    size_t bytes() const { return m_bound.bytes(); }
    const StoreLimits& limits() const { return m_bound.limits(); }

private:
    template <typename OnOverflow> bool refuse(const T& value, const OnOverflow& onOverflow)
    {
        if (m_bound.overflowed())
            onOverflow(value);
        return false;
    }

    std::deque<T> m_items;
    StoreBound m_bound;
    Footprint m_footprint;
};
