// Arbitrary bytes through the event parsers that the root list names: a
// document goes to its root's row (so the fixtures seed every row); any other
// input's first byte picks a row, whose parser gets the rest raw and wrapped
// in the row's root element. Nothing may crash, leak, read out of bounds or throw,
// and no list may grow beyond the elements present. One parser per input
// keeps the rate high enough to reach every root's paths.
#include "FuzzAddressBook.h"
#include "FuzzLogSink.h"
#include "protocol/connector/Frame.h"
#include "protocol/events/Events.h"
#include "protocol/events/EventSlots.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The rule models are written back too: whatever they read must write.
void writeBack(const RuleChangedParams& params)
{
    if (params.rule)
        (void)params.rule->toXml();
}
template <typename Params> void writeBack(const Params&) {}
template <typename Params> void writeBack(const Params*) {}

template <typename Event> void feed(const char*, const std::string& text)
{
    Event event;
    event.parse(text);
    writeBack(event.params());
    // Never more roles than elements the text could hold.
    if constexpr (std::is_same_v<Event, AgentLoginChangedEvent>) {
        if (event.params().size() > text.size() / 16 + 1)
            __builtin_trap();
    }
}

template <typename Event> void feedNamed(const char* name, const std::string& text)
{
    Event event{std::string(name)};
    event.parse(text);
    (void)event.params();
}

// An address-book page appends at most 50 entries, and only those present.
void feedAddressBook(const char*, const std::string& text)
{
    FuzzAddressBook book;
    parseAddressBook(book, text);
    if (book.addressBook().size() > 50 || book.addressBook().size() > text.size() / 8)
        __builtin_trap();
}

// Both histories and both message formats.
template <typename Event> void feedChat(const char*, const std::string& text)
{
    for (bool history : {false, true}) {
        Event event(history, !history);
        event.parse(text);
        (void)event.params();
    }
}

template <typename Event> void feedChatHistory(const char*, const std::string& text)
{
    for (bool newFormat : {false, true}) {
        Event event(newFormat);
        event.parse(text);
        // A page never holds more messages than elements the text could hold.
        if (event.params().messages.size() > text.size() / 10 + 1)
            __builtin_trap();
    }
}

struct Row
{
    const char* root;
    void (*feed)(const char* name, const std::string& text);
    const char* name;
};

#define QUORVAN_FUZZ_Generic(Class) &feed<Class>
#define QUORVAN_FUZZ_WithName(Class) &feedNamed<Class>
#define QUORVAN_FUZZ_WithoutParams(Class) nullptr
#define QUORVAN_FUZZ_ChatMessage(Class) &feedChat<Class>
#define QUORVAN_FUZZ_ChatHistory(Class) &feedChatHistory<Class>
#define QUORVAN_FUZZ_AbList(Class) &feedAddressBook
#define QUORVAN_FUZZ_ROW(rootName, Slot, Class, Handler, name) {rootName, QUORVAN_FUZZ_##Handler(Class), name},
const Row kRows[] = {QUORVAN_EVENT_ROOTS(QUORVAN_FUZZ_ROW)};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLogSink::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::string root = GetRootName(whole);
    for (const Row& row : kRows) {
        if (row.feed && root == row.root) {
            row.feed(row.name, whole);
            return 0;
        }
    }
    const Row& row = kRows[data[0] % (sizeof kRows / sizeof kRows[0])];
    if (!row.feed)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    row.feed(row.name, text);
    row.feed(row.name, "<" + std::string(row.root) + ">" + text + "</" + row.root + ">");
    return 0;
}
