#pragma once

#include "protocol/events/DirectoryEventParams.h"

#include <libxml/xpath.h>

#include <string>
#include <vector>

// Where the pages of the address book go: the connection's book and its
// progress and ready reports. The Connector provides it; this layer cannot
// include the Connector.
class AddressBookSink
{
public:
    virtual std::vector<AbEntry>& addressBook() = 0;
    // The number of entries announced so far.
    virtual void fireAbProgress(int received) = 0;
    // The last page has come.
    virtual void fireAbReady() = 0;

protected:
    ~AddressBookSink() = default;
};

// Reads one "ablist" page: appends its "abentry" elements (at most 50, at
// most "size" - "index", never more than are present) to the book, then
// reports progress ("index" + 50 while that is below "size") or ready. False,
// with nothing appended or reported, for text that is no XML or a page
// without "size" or "index".
bool parseAddressBook(AddressBookSink& connector, const std::string& xml);

// The entry at index of nodes; the defaults when there is none.
AbEntry readAbEntry(xmlXPathObjectPtr nodes, int index);
