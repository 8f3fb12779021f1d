// Arbitrary bytes as they would arrive from the server: assembled into
// frames, each event frame routed by its root element to the class that the
// root list names, and parsed. Nothing may crash, hang, leak or throw.
#include "FuzzAddressBook.h"
#include "FuzzLogSink.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/FrameAssembler.h"
#include "protocol/events/Events.h"
#include "protocol/events/EventSlots.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// For events built without arguments. The parameters are fetched too, so that the code behind
// params() also meets the parsed input.
template <typename Event> void parseAs(const std::string& body)
{
    Event event;
    event.parse(body);
    (void)event.params();
}

// As parseAs, for classes that take the name given in the root's row.
template <typename Event> void parseNamed(const std::string& body, const char* name)
{
    Event event(name);
    event.parse(body);
    (void)event.params();
}

// Each root goes to what its row names, as delivery does.
#define QUORVAN_FUZZ_Generic(Class, name) parseAs<Class>(body);
#define QUORVAN_FUZZ_WithName(Class, name) parseNamed<Class>(body, name);
// Expands to nothing, so such a root is matched and dropped without a parse.
#define QUORVAN_FUZZ_WithoutParams(Class, name)
// Uses the local variables root and body of deliver(), so it expands only there. The first
// argument is true for "messageHist" and false for any other root.
#define QUORVAN_FUZZ_ChatMessage(Class, name)                                                                          \
    {                                                                                                                  \
        Class event(root == "messageHist", true);                                                                      \
        event.parse(body);                                                                                             \
    }
#define QUORVAN_FUZZ_ChatHistory(Class, name)                                                                          \
    {                                                                                                                  \
        Class event(true);                                                                                             \
        event.parse(body);                                                                                             \
    }
// A new book for each frame, so entries from one frame cannot affect the next.
#define QUORVAN_FUZZ_AbList(Class, name)                                                                               \
    {                                                                                                                  \
        FuzzAddressBook book;                                                                                          \
        parseAddressBook(book, body);                                                                                  \
    }
// Pastes the row's handler kind onto the prefix to pick one of the macros above. The return ends
// the search at the first matching root.
#define QUORVAN_FUZZ_ROUTE(rootName, Slot, Class, Handler, name)                                                       \
    if (root == rootName) {                                                                                            \
        QUORVAN_FUZZ_##Handler(Class, name) return;                                                                    \
    }

void deliver(const std::string& frame)
{
    // The size is tested first, so the body cut off after 8 bytes is never empty: a 9-byte frame
    // leaves 1 byte. Frames with another invoke id are ignored.
    if (frame.size() <= 8 || ReadInvokeId(frame) != 9999)
        return;
    const std::string body = frame.substr(8);
    const std::string root = GetRootName(body);
    // Becomes one comparison per row of the root list; a root that matches none falls out at the
    // end unparsed.
    QUORVAN_EVENT_ROOTS(QUORVAN_FUZZ_ROUTE)
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLogSink::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // New for each input, so no leftover bytes carry over and a failing input can be replayed
    // alone.
    FrameAssembler assembler;
    // Two halves, so frames split across reads are assembled too.
    const size_t half = size / 2;
    // With 5 bytes the parts are offset 0, length 2 and offset 2, length 3. With 0 or 1 byte the
    // first part is empty.
    for (const auto& [offset, length] : {std::pair<size_t, size_t>{0, half}, {half, size - half}}) {
        assembler.append(reinterpret_cast<const char*>(data) + offset, length);
        std::string frame;
        for (;;) {
            // One append may complete several frames, so they are drained until no more is ready.
            // A bad length gives up the whole input; otherwise an unfinished frame waits in the
            // assembler for the second half.
            const FrameAssembler::Result result = assembler.next(frame);
            if (result == FrameAssembler::FrameReady)
                deliver(frame);
            else if (result == FrameAssembler::BadLength)
                return 0;
            else
                break;
        }
    }
    return 0;
}
