// A field table is an ordered map keyed by path: whatever order a table is
// written in, an event whose elements are all missing logs its misses in
// ascending byte order of the paths. The call events and the emergency call
// read a fixed sequence of paths instead, in the order their records list.
#include "protocol/events/Events.h"
#include "protocol/events/EventSlots.h"

#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The unnamed first parameter lets all the parse helpers share the pointer type held in Root; a
// default-constructed event needs no bound name. The result of parse is dropped, because only the
// logged lines count here.
template <typename Event> void parseAs(const char*, const std::string& xml)
{
    Event event;
    event.parse(xml);
}

// Hands the bound name to the event's constructor. A std::string can't be built from a null
// pointer, so a row whose handler is WithName needs a non-null boundName.
template <typename Event> void parseNamed(const char* name, const std::string& xml)
{
    // The braces are needed: with parentheses this line would declare a function called event that
    // takes a std::string called name.
    Event event{std::string(name)};
    event.parse(xml);
}

// Parses once with each constructor flag while the same capture is running. A path missed in both
// passes is therefore listed twice, which fails the order or the duplicate check for a root
// outside notOneTable.
template <typename Event> void parseBothHistories(const char*, const std::string& xml)
{
    for (bool history : {false, true}) {
        Event event(history);
        event.parse(xml);
    }
}

struct Root
{
    const char* name;
    // Null for handlers without a parse helper; the test over all roots skips those rows.
    void (*parse)(const char* boundName, const std::string& xml);
    const char* boundName;
};

#define QUORVAN_PARSE_Generic(Class) &parseAs<Class>
#define QUORVAN_PARSE_WithName(Class) &parseNamed<Class>
#define QUORVAN_PARSE_WithoutParams(Class) nullptr
#define QUORVAN_PARSE_ChatMessage(Class) &parseBothHistories<Class>
#define QUORVAN_PARSE_ChatHistory(Class) &parseAs<Class>
#define QUORVAN_PARSE_AbList(Class) nullptr
// The handler token is pasted onto the macro prefix to pick the helper, so ChatMessage selects
// parseBothHistories. Slot is not used. A handler without a macro of its own above does not
// compile, so a new kind of handler has to be added there first.
#define QUORVAN_PARSE_ROW(root, Slot, Class, handler, boundName) {root, QUORVAN_PARSE_##handler(Class), boundName},
// Expanding the shared root list means that a root added to it is tested without a change here.
const Root kRoots[] = {QUORVAN_EVENT_ROOTS(QUORVAN_PARSE_ROW)};
#undef QUORVAN_PARSE_ROW

// Attribute misses are worded differently, so they stay out of the compared lists.
const char* const MissPrefix = "Can't find value for node=";

// The paths of the value misses, in the order they were logged.
std::vector<std::string> missesOf(const Root& root)
{
    // Has to exist before the parse below, or the lines would be logged before anything captures
    // them.
    ProtocolLogCapture log;
    // An empty root element has no children and no attributes, so the fields looked up beneath it
    // are absent.
    root.parse(root.boundName, "<" + std::string(root.name) + "/>");
    std::vector<std::string> paths;
    for (const std::string& line : log.sink().messages()) {
        const size_t at = line.find(MissPrefix);
        if (at != std::string::npos) {
            // Keeps just the path: a line ending in "node=/HeldEvent/cause" would give
            // "/HeldEvent/cause".
            paths.push_back(line.substr(at + std::strlen(MissPrefix)));
        }
    }
    return paths;
}

// The children are taken by value, so prefixing them in place leaves the shared conference list
// intact for its second use. For example, root "//" and child "cause" give "//cause".
std::vector<std::string> under(const std::string& root, std::vector<std::string> children)
{
    for (std::string& child : children) {
        child = root + child;
    }
    return children;
}

// Roots whose misses do not form one sorted run, with what they log.
const std::map<std::string, std::vector<std::string>>& notOneTable()
{
    // Static storage lets the lambda below use the list without capturing it.
    static const std::vector<std::string> conference = {"accessId",   "activateDate", "confId",
                                                        "groupId",    "highBitrate",  "lowBitrate",
                                                        "midBitrate", "ownerId",      "videoRoomId"};
    // The id is appended last although it would sort between highBitrate and lowBitrate, so these
    // ten paths would fail the plain order check.
    static const auto withId = [](const std::string& root) {
        std::vector<std::string> paths = under(root, conference);
        paths.push_back(root + "id");
        return paths;
    };
    // These paths begin with "//" and leave out the event's name, so HeldEvent and HoldEvent
    // expect the same eight lines, the second being "//heldConnection/callID".
    static const auto heldOrRetrieved = [](const std::string& connection, const std::string& device) {
        return under("//", {"monitorCrossRefID", connection + "/callID", connection + "/deviceID",
                            device + "/deviceIdentifier", "cause", "state", "direction", "callTypeFlags"});
    };
    static const std::map<std::string, std::vector<std::string>> roots = {
        // The participant's id is a second table, read after the conference's.
        {"ImGroupConfParticipRemoved", withId("/ImGroupConfParticipRemoved/")},
        {"ImGroupConfSpeakerChanged", withId("/ImGroupConfSpeakerChanged/")},
        // Fixed sequences.
        {"ConnectionClearedEvent", under("/ConnectionClearedEvent/",
                                         {"monitorCrossRefID", "droppedConnection/callID", "droppedConnection/deviceID",
                                          "releasingDevice/deviceIdentifier", "cause"})},
        {"FailedEvent",
         under("/FailedEvent/", {"monitorCrossRefID", "failedConnection/callID", "failedConnection/deviceID",
                                 "callingDevice/deviceIdentifier", "calledDevice/deviceIdentifier", "cause"})},
        {"NetworkReachedEvent",
         under("/NetworkReachedEvent/", {"monitorCrossRefID", "outboundConnection/callID",
                                         "outboundConnection/deviceID", "networkInterfaceUsed/deviceIdentifier",
                                         "callingDevice/deviceIdentifier", "calledDevice/deviceIdentifier", "cause"})},
        {"OriginatedEvent", under("/OriginatedEvent/",
                                  {"monitorCrossRefID", "originatedConnection/callID", "originatedConnection/deviceID",
                                   "callingDevice/deviceIdentifier", "calledDevice/deviceIdentifier", "cause"})},
        {"ServiceInitiatedEvent", under("/ServiceInitiatedEvent/", {"monitorCrossRefID", "initiatedConnection/callID",
                                                                    "initiatedConnection/deviceID",
                                                                    "initiatingDevice/deviceIdentifier", "cause"})},
        {"DivertedEvent",
         under("/DivertedEvent/", {"monitorCrossRefID", "connection/callID", "connection/deviceID",
                                   "divertingDevice/deviceIdentifier", "newDestination/deviceIdentifier", "cause"})},
        {"HeldEvent", heldOrRetrieved("heldConnection", "holdingDevice")},
        {"HoldEvent", heldOrRetrieved("heldConnection", "holdingDevice")},
        {"RetrievedEvent", heldOrRetrieved("retrievedConnection", "retrievingDevice")},
        {"RetrieveEvent", heldOrRetrieved("retrievedConnection", "retrievingDevice")},
        {"EmergencyCallEvent", {"//locationName", "//deviceID", "//startTime", "//success"}},
    };
    return roots;
}

} // namespace

TEST(MissLineOrder, EveryRootLogsItsMissesInPathOrderOrItsFixedSequence)
{
    size_t runsOfSeveral = 0;
    for (const Root& root : kRoots) {
        if (!root.parse) {
            continue;
        }
        SCOPED_TRACE(root.name);
        const std::vector<std::string> misses = missesOf(root);
        const auto special = notOneTable().find(root.name);
        // A listed root must match its sequence exactly; it then skips the order check and is not
        // counted below.
        if (special != notOneTable().end()) {
            EXPECT_EQ(misses, special->second);
            continue;
        }
        // Strings compare byte by byte, as the map's keys do. A list of no or one path passes
        // trivially, which is why longer lists are counted.
        EXPECT_TRUE(std::is_sorted(misses.begin(), misses.end())) << testing::PrintToString(misses);
        // is_sorted accepts equal neighbours. In a sorted list duplicates are adjacent, so this
        // catches a path that was logged twice.
        EXPECT_EQ(std::adjacent_find(misses.begin(), misses.end()), misses.end()) << "a path read twice";
        runsOfSeveral += misses.size() > 1;
    }
    // The check means something only if many tables have several fields.
    EXPECT_GT(runsOfSeveral, 40u);
}

// One table written out: the fax record's fields are listed in the record's
// order, and logged in the map's.
TEST(MissLineOrder, FaxTransmissionCompletedLogsItsMissesSorted)
{
    const Root* completed = nullptr;
    for (const Root& root : kRoots) {
        // Converted to std::string so that the texts are compared and not the pointers.
        if (std::string(root.name) == "FaxTransmissionCompletedEvent") {
            completed = &root;
        }
    }
    // ASSERT leaves the test here; EXPECT would carry on and dereference the null pointer below.
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(missesOf(*completed),
              under("/FaxTransmissionCompletedEvent/", {"cause", "docName", "faxSessionID", "monitorCrossRefID",
                                                        "numberOfPages", "startTime", "status", "toName", "toNumber"}));
}
