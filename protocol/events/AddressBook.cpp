#include "protocol/events/AddressBook.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const int64_t kPageSize = 50;

void readChild(const xmlNode* child, AbEntry& entry)
{
    const char* name = reinterpret_cast<const char*>(child->name);
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    std::string* text = nullptr;
    if (is("firstName")) {
        text = &entry.firstName;
    } else if (is("lastName")) {
        text = &entry.lastName;
    } else if (is("did")) {
        text = &entry.did;
    } else if (is("businessPhone")) {
        text = &entry.businessPhone;
    } else if (is("homePhone")) {
        text = &entry.homePhone;
    } else if (is("cellPhone")) {
        text = &entry.cellPhone;
    } else if (is("email")) {
        text = &entry.email;
    } else if (is("exchangeId")) {
        text = &entry.exchangeId;
    } else if (is("profileId")) {
        text = &entry.profileId;
    } else if (is("image")) {
        text = &entry.image;
    } else if (is("isBuddy")) {
        entry.isBuddy = nodeText(child) == "true";
    } else if (is("homeSystem")) {
        entry.homeSystem = parseIntAtoi(nodeText(child));
    }
    if (text) {
        *text = nodeText(child);
    }
}

// The heap block behind a request of bytes: the allocator's 8-byte header,
// 16-byte steps, 32 bytes at least (glibc, 64 bits).
size_t heapBlock(size_t bytes)
{
    if (bytes == 0)
        return 0;
    return std::max<size_t>(32, (bytes + 8 + 15) & ~size_t{15});
}

size_t textBytes(const std::string& text)
{
    // A short text lives inside its string, in the record.
    static const size_t inPlace = std::string().capacity();
    return text.capacity() > inPlace ? heapBlock(text.capacity() + 1) : 0;
}

// The book's room for capacity records.
size_t roomBytes(size_t capacity)
{
    return heapBlock(capacity * sizeof(AbEntry));
}

// The book grows by half, by this many records at least.
constexpr size_t kMinimumRoom = 64;

// Counts the book afresh when it changed behind the reader's back.
void recount(const std::vector<AbEntry>& book, StoreBound& bound)
{
    bound.clear();
    for (const AbEntry& entry : book)
        bound.added(addressBookFootprint(entry));
    bound.addStorage(roomBytes(book.capacity()));
}

// Cuts the book to its first keep entries. Well below its size, the book
// gives its room back too.
void cutBook(AddressBookSink& sink, std::vector<AbEntry>& book, StoreBound& bound, size_t keep)
{
    if (keep >= book.size())
        return;
    const size_t before = bound.bytes();
    if (keep == 0) {
        std::vector<AbEntry>().swap(book);
        bound.clear();
    } else {
        for (size_t i = keep; i < book.size(); ++i)
            bound.removed(addressBookFootprint(book[i]));
        book.erase(book.begin() + static_cast<std::ptrdiff_t>(keep), book.end());
        if (book.capacity() / 2 > book.size()) {
            bound.removeStorage(roomBytes(book.capacity()));
            book.shrink_to_fit();
            bound.addStorage(roomBytes(book.capacity()));
            bound.settle();
        }
    }
    if (before - bound.bytes() >= AddressBookSink::ReleaseAfterCut)
        sink.bookShrunk();
}

// Room in the book for one more entry whose texts take bytes, within the
// bound: a full book grows by half (by kMinimumRoom records at least), or by
// as much as the bound still allows. False when not even that one fits.
bool makeRoom(std::vector<AbEntry>& book, StoreBound& bound, size_t bytes)
{
    const size_t capacity = book.capacity();
    if (book.size() < capacity)
        return bound.fits(bytes);
    const size_t least = book.size() + 1;
    const size_t have = roomBytes(capacity);
    const auto growthFits = [&](size_t records) { return bound.fits(bytes + roomBytes(records) - have); };
    size_t wanted = std::min(std::max(capacity + capacity / 2, kMinimumRoom), bound.limits().entries);
    wanted = std::max(wanted, least);
    while (wanted > least && !growthFits(wanted))
        wanted = least + (wanted - least) / 2;
    if (!growthFits(wanted))
        return false;
    book.reserve(wanted);
    bound.removeStorage(have);
    bound.addStorage(roomBytes(book.capacity()));
    return true;
}

} // namespace

size_t addressBookFootprint(const AbEntry& entry)
{
    return textBytes(entry.presence) + textBytes(entry.presenceNote) + textBytes(entry.agentPresence) +
           textBytes(entry.jid) + textBytes(entry.firstName) + textBytes(entry.lastName) + textBytes(entry.did) +
           textBytes(entry.businessPhone) + textBytes(entry.cellPhone) + textBytes(entry.homePhone) +
           textBytes(entry.email) + textBytes(entry.exchangeId) + textBytes(entry.profileId) + textBytes(entry.image);
}

size_t addressBookBytes(const std::vector<AbEntry>& book)
{
    size_t bytes = roomBytes(book.capacity());
    for (const AbEntry& entry : book)
        bytes += addressBookFootprint(entry);
    return bytes;
}

AbEntry readAbEntry(xmlXPathObjectPtr nodes, int index)
{
    AbEntry entry;
    if (!nodes || xmlXPathNodeSetIsEmpty(nodes->nodesetval) || index < 0 || index >= nodes->nodesetval->nodeNr) {
        return entry;
    }
    const xmlNode* element = nodes->nodesetval->nodeTab[index];
    entry.jid = nodeAttribute(element, "jid");
    entry.presence = nodeAttribute(element, "presence");
    entry.presenceNote = nodeAttribute(element, "presenceNote");
    entry.agentPresence = nodeAttribute(element, "agentPresence");
    entry.velkStatus = userStatusMask(nodeAttribute(element, "velkStatus"));
    entry.clients = clientKindMask(nodeAttribute(element, "clients"));
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            readChild(child, entry);
        }
    }
    return entry;
}

bool parseAddressBook(AddressBookSink& connector, const std::string& xml)
{
    const XmlDocument document(xml);
    if (!document) {
        return false;
    }
    xmlXPathContextPtr context = document.xpathContext();
    const std::string size = xpathAttribute("/ablist", "size", context);
    const std::string index = xpathAttribute("/ablist", "index", context);
    if (size.empty() || index.empty()) {
        return false;
    }
    // In 64 bits: the server's numbers saturate at the int32 bounds, and
    // their sum or difference must not wrap.
    const int64_t total = parseIntAtoi(size);
    const int64_t first = parseIntAtoi(index);
    const int64_t announced = std::min(total - first, kPageSize);
    XPathObjectHolder entries("/ablist/abentry", context);
    // Only the entries present: a short page adds no invented ones.
    const int64_t present = std::min<int64_t>(announced, entries.nodeCount());
    std::vector<AbEntry>& book = connector.addressBook();
    StoreBound& bound = connector.addressBookBound();
    if (bound.entries() != book.size())
        recount(book, bound);
    cutBook(connector, book, bound, static_cast<size_t>(std::max<int64_t>(first, 0)));
    for (int i = 0; i < present; ++i) {
        AbEntry entry = readAbEntry(entries.get(), i);
        const size_t bytes = addressBookFootprint(entry);
        if (!makeRoom(book, bound, bytes)) {
            if (bound.overflowed())
                LogLine(2) << "Address book full (" << bound.limits().entries << " entries, " << bound.limits().bytes
                           << " bytes): its entries from index=" << first + i << " on are refused";
            break;
        }
        book.push_back(std::move(entry));
        bound.added(bytes);
    }
    if (first + kPageSize < total) {
        // Below total, which fits in an int.
        connector.fireAbProgress(static_cast<int>(first + kPageSize));
    } else {
        connector.fireAbReady();
    }
    return true;
}
