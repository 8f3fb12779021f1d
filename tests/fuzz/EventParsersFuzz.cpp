// Arbitrary bytes through every event parser that the root list names, raw
// and wrapped in one root element picked by the first byte: nothing may crash,
// leak, read out of bounds or throw, and no list may grow beyond the elements
// present.
#include "protocol/events/AddressBook.h"
#include "protocol/events/Events.h"
#include "protocol/events/EventSlots.h"

#include <cstddef>
#include <cstdint>
#include <string>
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

template <typename Event> void feed(const std::string& text)
{
    Event event;
    event.parse(text);
    writeBack(event.params());
}

template <typename Event> void feedNamed(const char* name, const std::string& text)
{
    Event event{std::string(name)};
    event.parse(text);
    (void)event.params();
}

// An address-book page appends at most 50 entries, and only those present.
class FuzzBook final : public AddressBookSink
{
public:
    std::vector<AbEntry>& addressBook() override { return m_book; }
    void fireAbProgress(int) override {}
    void fireAbReady() override {}

private:
    std::vector<AbEntry> m_book;
};

void feedAddressBook(const std::string& text)
{
    FuzzBook book;
    parseAddressBook(book, text);
    if (book.addressBook().size() > 50 || book.addressBook().size() > text.size() / 8)
        __builtin_trap();
}

// Both histories and both message formats.
template <typename Event> void feedChat(const std::string& text)
{
    for (bool history : {false, true}) {
        Event event(history, !history);
        event.parse(text);
        (void)event.params();
    }
}

template <typename Event> void feedChatHistory(const std::string& text)
{
    for (bool newFormat : {false, true}) {
        Event event(newFormat);
        event.parse(text);
        // A page never holds more messages than elements the text could hold.
        if (event.params().messages.size() > text.size() / 10 + 1)
            __builtin_trap();
    }
}

#define QUORVAN_FUZZ_Generic(Class, name) feed<Class>(text);
#define QUORVAN_FUZZ_WithName(Class, name) feedNamed<Class>(name, text);
#define QUORVAN_FUZZ_WithoutParams(Class, name)
#define QUORVAN_FUZZ_ChatMessage(Class, name) feedChat<Class>(text);
#define QUORVAN_FUZZ_ChatHistory(Class, name) feedChatHistory<Class>(text);
#define QUORVAN_FUZZ_AbList(Class, name) feedAddressBook(text);
#define QUORVAN_FUZZ_FEED(rootName, Slot, Class, Handler, name) QUORVAN_FUZZ_##Handler(Class, name)

void feedAll(const std::string& text)
{
    QUORVAN_EVENT_ROOTS(QUORVAN_FUZZ_FEED)

    AgentLoginChangedEvent roles;
    roles.parse(text);
    // Never more roles than elements the text could hold.
    if (roles.params().size() > text.size() / 16 + 1)
        __builtin_trap();
}

#define QUORVAN_FUZZ_ROOT(rootName, Slot, Class, Handler, name) rootName,
const char* const kRoots[] = {QUORVAN_EVENT_ROOTS(QUORVAN_FUZZ_ROOT)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    feedAll(text);
    if (size > 0) {
        // The first byte picks a root so the rest reaches the readers' paths.
        const std::string root = kRoots[data[0] % (sizeof kRoots / sizeof kRoots[0])];
        feedAll("<" + root + ">" + text.substr(1) + "</" + root + ">");
    }
    return 0;
}
