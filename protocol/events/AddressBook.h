#pragma once

#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/StoreBound.h"

#include <libxml/xpath.h>

#include <string>
#include <vector>

// Where the pages of the address book go: the connection's book and its
// progress and ready reports. The Connector provides it; this layer cannot
// include the Connector. The sink also keeps the book's bound, which
// parseAddressBook alone uses.
class AddressBookSink
{
public:
    // The book holds at most this many entries and bytes (addressBookBytes:
    // the book's room for records and each entry's texts, as the heap gives
    // them): a server that sends pages without end must not fill the memory.
    // Wide of any real directory.
    static constexpr StoreLimits BookLimits{100000, 64u << 20};

    virtual std::vector<AbEntry>& addressBook() = 0;
    // The number of entries announced so far.
    virtual void fireAbProgress(int received) = 0;
    // The last page has come.
    virtual void fireAbReady() = 0;
    // The book was cut and gave back at least ReleaseAfterCut bytes: the
    // sink may hand the free heap back to the system.
    virtual void bookShrunk() {}
    static constexpr size_t ReleaseAfterCut = 1u << 20;

    StoreBound& addressBookBound() { return m_bound; }

protected:
    explicit AddressBookSink(StoreLimits limits = BookLimits)
        : m_bound(limits)
    {}
    ~AddressBookSink() = default;

private:
    StoreBound m_bound;
};

// The heap an entry's texts take (its record lies in the book's own room).
size_t addressBookFootprint(const AbEntry& entry);
// What a book holds on the heap: its room for records (its capacity, not
// just its size) and each entry's texts. This is what counts against
// AddressBookSink::BookLimits.
size_t addressBookBytes(const std::vector<AbEntry>& book);

// Reads one "ablist" page. A page starts at its "index": the book is cut to
// that index first, so a page or a whole book sent again replaces what it
// sent before instead of adding to it ("index" 0 starts a new book). A book
// cut well below its size gives its room back (bookShrunk). Then
// the page's "abentry" elements (at most 50, at most "size" - "index", never
// more than are present) are appended while the book is within its bound;
// the rest of a full book is refused with one log line. Then it reports
// progress ("index" + 50 while that is below "size") or ready. False, with
// nothing changed or reported, for text that is no XML or a page without
// "size" or "index".
bool parseAddressBook(AddressBookSink& connector, const std::string& xml);

// The entry at index of nodes; the defaults when there is none.
AbEntry readAbEntry(xmlXPathObjectPtr nodes, int index);
