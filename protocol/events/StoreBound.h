#pragma once

#include <cstddef>

// How much one store that outside data fills may hold: entries, and bytes as
// the store's own footprint function counts them.
struct StoreLimits
{
    size_t entries;
    size_t bytes;
};

// The bookkeeping of one bounded store: what it holds against its limits, and
// whether an entry refused or dropped is the first of its flood, so that a
// flood costs the log one line, not one per entry, and how many the flood
// lost, for one count line when it ends. A flood ends when entries leaving in
// the ordinary way (handled, cleared, expired) bring the store down to half
// its limits, in entries and in bytes; entries that give way to make room
// never end it. So a store that stays full while a flood goes on logs no
// more. The store keeps its entries itself and says what it adds and removes.
// Not thread-safe: the store's own lock covers it.
class StoreBound
{
public:
    explicit StoreBound(StoreLimits limits)
        : m_limits(limits)
    {}

    const StoreLimits& limits() const { return m_limits; }
    size_t entries() const { return m_entries; }
    size_t bytes() const { return m_bytes; }

    // Whether one more entry of bytes fits beside what is held.
    bool fits(size_t bytes) const;
    // Whether an entry of bytes would fit the empty store.
    bool fitsAlone(size_t bytes) const { return m_limits.entries > 0 && bytes <= m_limits.bytes; }

    void added(size_t bytes);
    // An entry left in the ordinary way. When that ends a flood, the number
    // of entries the flood refused or dropped (for its count line); else 0.
    size_t removed(size_t bytes);
    // An entry gave way to make room, or to be replaced.
    void gaveWay(size_t bytes);
    // Bytes the store holds besides its entries (a container's room); they
    // count against the byte limit like the entries' own.
    void addStorage(size_t bytes) { m_bytes += bytes; }
    void removeStorage(size_t bytes) { gaveWay(bytes, false); }
    // Empties the store; a flood in progress ends without a count.
    void clear();
    // Ends a flood in progress when the store is at half its limits or
    // below; returns what removed() returns.
    size_t settle();

    // An entry was refused or dropped: true for the first one of a flood, the
    // one to log.
    bool overflowed();
    // Entries refused or dropped since the flood in progress began.
    size_t lost() const { return m_lost; }

private:
    StoreLimits m_limits;
    size_t m_entries = 0;
    size_t m_bytes = 0;
    bool m_flooded = false;
    size_t m_lost = 0;

    void gaveWay(size_t bytes, bool entry);
};
