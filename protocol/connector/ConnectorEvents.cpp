// Event delivery of the Connector: the handler map generated from the root
// list, and the generic parse-and-deliver operations. Runs on the dispatch
// thread, one frame at a time, under the handler mutex.
#include "protocol/connector/Connector.h"

#include "protocol/connector/Frame.h"
#include "protocol/connector/LogLine.h"
#include "protocol/events/Events.h"

namespace {

// The frame's text after the header, up to the first zero byte.
std::string eventText(const std::string& frame)
{
    std::string text = FrameBody(frame);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

} // namespace

template <typename Event, typename Callback>
void Connector::parseEvent(const std::string& frame, const Callback& callback)
{
    Event event;
    // Every registered frame is parsed, whether or not anybody listens.
    if (!event.parse(eventText(frame))) {
        LogLine(1) << "Can't parse "
                   << "Connector::parseEvent";
        return;
    }
    if (!callback.empty() && !m_stopSignal.load())
        callback(event.params());
}

template <typename Event, typename Callback>
void Connector::parseEventWithName(const std::string& frame, const Callback& callback, const char* name)
{
    Event event{std::string(name)};
    if (!event.parse(eventText(frame))) {
        LogLine(1) << "Can't parse "
                   << "Connector::parseEventWithName";
        return;
    }
    if (!callback.empty() && !m_stopSignal.load())
        callback(event.params());
}

void Connector::parseEventWithoutParams(const std::string& /*frame*/, const boost::function<void()>& callback)
{
    if (!callback.empty() && !m_stopSignal.load()) {
        callback();
        return;
    }
    LogLine(1) << "Can't parse "
               << "Connector::parseEventWithoutParams";
}

// One row of QUORVAN_EVENT_ROOTS: the handler binds a copy of the slot as it
// is now, so later changes to any table never reach this Connector. Chat,
// address-book and pending rows get their handlers as their classes land;
// until then those roots are dropped as unknown.
#define QUORVAN_REGISTER_Generic(root, slotNumber, Event, name)                                                        \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<slotNumber> callback = m_handlers.slot<slotNumber>();                         \
        m_eventHandlers[root] = [this, callback](const std::string& frame) { parseEvent<Event>(frame, callback); };    \
    }
#define QUORVAN_REGISTER_WithName(root, slotNumber, Event, name)                                                       \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<slotNumber> callback = m_handlers.slot<slotNumber>();                         \
        const char* boundName = name;                                                                                  \
        m_eventHandlers[root] = [this, callback, boundName](const std::string& frame) {                                \
            parseEventWithName<Event>(frame, callback, boundName);                                                     \
        };                                                                                                             \
    }
#define QUORVAN_REGISTER_WithoutParams(root, slotNumber, Event, name)                                                  \
    {                                                                                                                  \
        const boost::function<void()> callback = m_handlers.slot<slotNumber>();                                        \
        m_eventHandlers[root] = [this, callback](const std::string& frame) {                                           \
            parseEventWithoutParams(frame, callback);                                                                  \
        };                                                                                                             \
    }
#define QUORVAN_REGISTER_ChatMessage(root, slotNumber, Event, name)
#define QUORVAN_REGISTER_ChatHistory(root, slotNumber, Event, name)
#define QUORVAN_REGISTER_AbList(root, slotNumber, Event, name)
#define QUORVAN_REGISTER_Pending(root, slotNumber, Event, name)
#define QUORVAN_REGISTER_ROW(root, slotNumber, Event, Handler, name)                                                   \
    QUORVAN_REGISTER_##Handler(root, slotNumber, Event, name)

void Connector::registerEventHandlers()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    QUORVAN_EVENT_ROOTS(QUORVAN_REGISTER_ROW)
}

#undef QUORVAN_REGISTER_ROW
#undef QUORVAN_REGISTER_Pending
#undef QUORVAN_REGISTER_AbList
#undef QUORVAN_REGISTER_ChatHistory
#undef QUORVAN_REGISTER_ChatMessage
#undef QUORVAN_REGISTER_WithoutParams
#undef QUORVAN_REGISTER_WithName
#undef QUORVAN_REGISTER_Generic
