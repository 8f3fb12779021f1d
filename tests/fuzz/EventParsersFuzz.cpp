// Arbitrary bytes through every event parser, raw and wrapped in each
// event's root element: nothing may crash, leak, read out of bounds or throw,
// and no list may grow beyond the elements present.
#include "protocol/events/Events.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename Event> void feed(const std::string& text)
{
    Event event;
    event.parse(text);
    (void)event.params();
}

template <typename Event> void feedNamed(const std::string& name, const std::string& text)
{
    Event event(name);
    event.parse(text);
    (void)event.params();
}

void feedAll(const std::string& text)
{
    feed<DeliveredEvent>(text);
    feed<EstablishedEvent>(text);
    feed<ConnectionClearedEvent>(text);
    feed<FailedEvent>(text);
    feed<NetworkReachedEvent>(text);
    feed<OriginatedEvent>(text);
    feed<ServiceInitiatedEvent>(text);
    feed<ParkedEvent>(text);
    feed<DivertedEvent>(text);
    feed<HoldEvent>(text);
    feed<RetrievedEvent>(text);
    feed<RecordingEvent>(text);
    feedNamed<CadChangedEvent>("CADTemplate", text);
    feed<StatusMessageEvent>(text);
    feed<AssignDeviceEvent>(text);
    feed<AssignDeviceByCallEvent>(text);
    feed<CstaErrorEvent>(text);
    feed<CallLogEvent>(text);
    feed<ParkAddedEvent>(text);
    feed<ParkUpdatedEvent>(text);
    feed<ParkDeletedEvent>(text);
    feed<AgentInfosEvent>(text);
    feed<AgentInfoUpdatedEvent>(text);
    feed<AgentRoleAddedEvent>(text);
    feed<AgentRoleDeletedEvent>(text);
    feed<AgentReadyEvent>(text);
    feed<AgentOnThePhoneEvent>(text);

    AgentLoginChangedEvent roles;
    roles.parse(text);
    // Never more roles than elements the text could hold.
    if (roles.params().size() > text.size() / 16 + 1)
        __builtin_trap();
}

const char* const kRoots[] = {
    "DeliveredEvent",        "EstablishedEvent", "ConnectionClearedEvent", "HeldEvent",
    "callParkInfo",          "presence",         "CSTAErrorCode",          "callloginfo",
    "AgentLoginChangeEvent", "AgentsInfoEvent",  "AgentAddEvent",          "RecordingStateEvent",
    "CADTemplateEvent",      "ParkAddedEvent",   "AssignDeviceInfo",       "AgentReadyEvent",
};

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
