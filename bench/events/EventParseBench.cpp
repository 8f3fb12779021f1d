// Parsing a call, presence, chat or chat-group event into its record, or a 50-entry address
// book page into the book, beside libxml2 alone parsing the same bytes
// (xmlReadMemory + xmlFreeDoc). Run once with no protocol log and once with
// the program's own file log (Shared/Util/Log).
//
// Deliver*: the whole dispatch step a received event frame takes on the
// dispatch thread (the frame moved in, its "Async Response" line, root lookup,
// the reader, the slot's callback), through Connector::DispatchReceived.
#include "../protocol/ProgramFileLog.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"
#include "protocol/events/AddressBook.h"
#include "protocol/events/ConnectionClearedEvent.h"
#include "protocol/events/DeliveredEvent.h"
#include "protocol/events/EstablishedEvent.h"
#include "protocol/events/ImGroupUserAddedEvent.h"
#include "protocol/events/ServerMessageEvent.h"
#include "protocol/events/StatusMessageEvent.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlHelpers.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fixture(const char* name)
{
    // A compiler cache may give this file's path relative to the build
    // folder, the parent of the benchmark's own folder.
    std::filesystem::path source = __FILE__;
    if (source.is_relative())
        source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
    const std::filesystem::path path = source.parent_path() / "../../tests/data/events" / name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The compact form the server sends.
std::string compact(const std::string& pretty)
{
    std::string out;
    bool betweenTags = false;
    for (char c : pretty) {
        if (c == '>') {
            betweenTags = true;
            out += c;
        } else if (betweenTags && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            continue;
        } else {
            betweenTags = false;
            out += c;
        }
    }
    return out;
}

const std::string& text(const char* name)
{
    static const std::string delivered = compact(fixture("DeliveredEvent.xml"));
    static const std::string established = fixture("EstablishedEvent.xml");
    static const std::string cleared = compact(fixture("ConnectionClearedEvent.xml"));
    static const std::string presence = fixture("presence.xml");
    static const std::string abPage = fixture("ablist-50.xml");
    static const std::string message = compact(fixture("message.xml"));
    static const std::string memberAdded = compact(fixture("ImGroupUserAdded.xml"));
    const std::string which = name;
    if (which == "ablist")
        return abPage;
    if (which == "delivered")
        return delivered;
    if (which == "established")
        return established;
    if (which == "cleared")
        return cleared;
    if (which == "message")
        return message;
    if (which == "memberAdded")
        return memberAdded;
    return presence;
}

template <typename Event> void parseEvent(benchmark::State& state, const char* name, bool withLog)
{
    const std::string& xml = text(name);
    if (xml.empty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    const bench::ProtocolLogFor log(withLog);
    ensureXmlInit();
    for (auto _ : state) {
        Event event;
        benchmark::DoNotOptimize(event.parse(xml));
        benchmark::DoNotOptimize(event.params());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

// The Connector's side of a page. The book is emptied between pages (its
// storage kept) so that a long run measures appending, not an ever larger book.
class BenchBook final : public AddressBookSink
{
public:
    std::vector<AbEntry>& addressBook() override { return book; }
    void fireAbProgress(int received) override { benchmark::DoNotOptimize(received); }
    void fireAbReady() override {}

    std::vector<AbEntry> book;
};

void parseAbPage(benchmark::State& state, bool withLog)
{
    const std::string& xml = text("ablist");
    if (xml.empty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    const bench::ProtocolLogFor log(withLog);
    ensureXmlInit();
    BenchBook book;
    for (auto _ : state) {
        book.book.clear();
        benchmark::DoNotOptimize(parseAddressBook(book, xml));
        benchmark::DoNotOptimize(book.book.data());
    }
    if (book.book.size() != 50)
        state.SkipWithError("the page did not give 50 entries");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

void libxml2Alone(benchmark::State& state, const char* name)
{
    const std::string& xml = text(name);
    ensureXmlInit();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "dummy.xml", nullptr, 0);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

// One received event frame through the Connector's dispatch step; the
// frame is copied from the fixture each time, as the connection hands a
// fresh one over. No connection is made: the Connector stays idle.
void deliver(benchmark::State& state, const char* name, bool withLog)
{
    const std::string frame = MakeFrame(text(name), Frame::EventInvokeId);
    const bench::ProtocolLogFor log(withLog);
    ensureXmlInit();
    long delivered = 0;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams&) { ++delivered; };
    table.slot<EventSlot::ConnectionCleared>() = [&](const ClearedParams&) { ++delivered; };
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams&) { ++delivered; };
    Connector connector("127.0.0.1:1", false, table, false);
    for (auto _ : state) {
        std::string received = frame;
        connector.DispatchReceived(std::move(received));
    }
    if (delivered != static_cast<long>(state.iterations()))
        state.SkipWithError("not every frame reached its callback");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void registerDelivery(const std::string& title, const char* name)
{
    benchmark::RegisterBenchmark(("Deliver" + title).c_str(),
                                 [name](benchmark::State& state) { deliver(state, name, false); });
    benchmark::RegisterBenchmark(("Deliver" + title + "_FileLog").c_str(),
                                 [name](benchmark::State& state) { deliver(state, name, true); });
    benchmark::RegisterBenchmark(("Deliver" + title + "_Baseline").c_str(),
                                 [name](benchmark::State& state) { libxml2Alone(state, name); });
}

template <typename Event> void registerEvent(const std::string& title, const char* name)
{
    benchmark::RegisterBenchmark(("Parse" + title).c_str(),
                                 [name](benchmark::State& state) { parseEvent<Event>(state, name, false); });
    benchmark::RegisterBenchmark(("Parse" + title + "_FileLog").c_str(),
                                 [name](benchmark::State& state) { parseEvent<Event>(state, name, true); });
    benchmark::RegisterBenchmark(("Parse" + title + "_Baseline").c_str(),
                                 [name](benchmark::State& state) { libxml2Alone(state, name); });
}

const bool registered = [] {
    registerEvent<DeliveredEvent>("DeliveredEvent", "delivered");
    registerEvent<EstablishedEvent>("EstablishedEvent", "established");
    registerEvent<ConnectionClearedEvent>("ClearedEvent", "cleared");
    registerEvent<StatusMessageEvent>("PresenceEvent", "presence");
    benchmark::RegisterBenchmark("ParseAbListPage", [](benchmark::State& state) { parseAbPage(state, false); });
    benchmark::RegisterBenchmark("ParseAbListPage_FileLog", [](benchmark::State& state) { parseAbPage(state, true); });
    benchmark::RegisterBenchmark("ParseAbListPage_Baseline",
                                 [](benchmark::State& state) { libxml2Alone(state, "ablist"); });
    // A live chat message in the new format, as the Connector builds it.
    registerEvent<ServerMessageEvent>("ChatMessage", "message");
    // The longest field table, read in path order.
    registerEvent<ImGroupUserAddedEvent>("GroupMemberAdded", "memberAdded");
    registerDelivery("DeliveredEvent", "delivered");
    registerDelivery("ClearedEvent", "cleared");
    registerDelivery("PresenceEvent", "presence");
    return true;
}();

} // namespace
