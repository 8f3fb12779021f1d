// The dispatch thread of the Connector: answers and events in arrival order,
// the handler map generated from the root list, and the generic
// parse-and-deliver operations. One frame at a time, under the handler mutex.
#include "protocol/connector/Connector.h"

#include "platform/HeapTrim.h"
#include "platform/UnboundedWait.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/RunGuarded.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/events/Events.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlSecretScope.h"

void Connector::PushDispatch(AsyncPacketInfo info, std::string&& frame)
{
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    if (!m_dispatch)
        return;
    ThreadQueue::Item item;
    item.info = std::move(info);
    item.frame = std::move(frame);
    m_dispatch->push(std::move(item));
}

bool Connector::DispatchAdmits(size_t frameBytes)
{
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    return !m_dispatch || m_dispatch->admits(frameBytes);
}

StoreLimits Connector::dispatchHighWater()
{
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    return m_dispatch ? m_dispatch->highWater() : StoreLimits{0, 0};
}

void Connector::DispatchReceived(std::string frame)
{
    ThreadQueue::Item item;
    item.frame = std::move(frame);
    DispatchItem(item);
}

namespace {

// Turns the owned frame into the text the readers get (the body up to its
// first zero byte) in place: no copy of the body.
void KeepBodyOnly(std::string& frame)
{
    const size_t zero = frame.find('\0', Frame::HeaderSize);
    if (zero != std::string::npos)
        frame.resize(zero);
    frame.erase(0, Frame::HeaderSize);
}

} // namespace

void Connector::DispatchItem(ThreadQueue::Item& item)
{
    // A large hostile document may take its parse a while; the exit does
    // not wait for it.
    const platform::UnboundedWait inside("the dispatch thread, inside the parse or handling of a frame");
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (stopRequested()) {
        if (!item.frame.empty())
            LogLine(1) << "Dropped after stop: invokeId=" << ReadInvokeId(item.frame);
        return;
    }
    try {
        DispatchFrame(item);
    } catch (const std::exception& error) {
        LogLine(3) << "Dispatch failed, frame dropped: " << error.what();
    } catch (...) {
        LogLine(3) << "Dispatch failed, frame dropped: unknown exception";
    }
    // An answer's callback runs exactly once: when there was no answer to
    // read (the connection failed with this request in flight, or its answer
    // found the queue full), or reading it failed before the callback ran,
    // the request fails with code 5.
    if (!item.info.callback.empty() && !item.info.answered) {
        _AsyncResponseParams params;
        params.code = 5;
        params.response = nullptr;
        item.info.answered = true;
        RunGuarded("Answer callback", [&] { item.info.callback(params); });
    }
}

void Connector::Answer(AsyncPacketInfo& info, _AsyncResponseParams& params)
{
    info.answered = true;
    info.callback(params);
}

void Connector::DispatchFrame(ThreadQueue::Item& item)
{
    if (item.frame.empty())
        return;
    const int id = ReadInvokeId(item.frame);
    KeepBodyOnly(item.frame);
    const std::string& body = item.frame;
    const bool holdsSecret = MayHoldSecrets(body);
    {
        // The masked copy is made only for a sink, and only when the body
        // names a secret at all.
        LogLine line(1);
        if (line) {
            line << "Async Response <" << id << "> - ";
            if (holdsSecret)
                line << MaskReceivedSecrets(body);
            else
                line << body;
        }
    }
    // What the parsers report of a broken frame must not quote its secrets.
    const XmlSecretScope secretScope(holdsSecret);
    if (id == Frame::EventInvokeId) {
        DispatchEvent(body);
        return;
    }
    if (item.info.callback.empty()) {
        LogLine(3) << "Callback ptr = 0";
        return;
    }
    if (!item.info.handler.empty()) {
        try {
            item.info.handler(item.info, body);
        } catch (const std::exception& error) {
            LogLine(3) << "Exception in answer callback, invokeId=" << id << ": " << error.what();
        } catch (...) {
            LogLine(3) << "Exception in answer callback, invokeId=" << id;
        }
    }
    if (m_chunkMode) {
        AdaptChunkSize(item.info.time, id);
        LogLine(1) << "CSTA Response after prepare chunk to send";
    }
}

void Connector::DispatchEvent(const std::string& text)
{
    // One parse: the document that names the handler is the one its reader
    // gets (ParsedText), once, also when the parse had something to report,
    // so that a document is read, and reported, once.
    ParsedText parsed(text);
    const std::string root = parsed.rootName();
    if (root.empty()) {
        LogLine(1) << "This is status message";
        return;
    }
    auto handler = m_eventHandlers.find(root);
    if (handler == m_eventHandlers.end() || handler->second.empty())
        return;
    parsed.handOver();
    // Nothing the server sends may end the dispatch thread.
    try {
        handler->second(text);
    } catch (const std::exception& error) {
        LogLine(3) << "Exception in event handler " << root << ": " << error.what();
    } catch (...) {
        LogLine(3) << "Exception in event handler " << root;
    }
}

template <typename Event, typename Callback>
void Connector::parseEvent(const std::string& text, const Callback& callback)
{
    Event event;
    // Every registered frame is parsed, whether or not anybody listens.
    if (!event.parse(text)) {
        LogLine(1) << "Can't parse "
                   << "Connector::parseEvent";
        return;
    }
    if (!callback.empty() && !isStopped())
        callback(event.params());
}

template <typename Event, typename Callback>
void Connector::parseEventWithName(const std::string& text, const Callback& callback, const char* name)
{
    Event event{std::string(name)};
    if (!event.parse(text)) {
        LogLine(1) << "Can't parse "
                   << "Connector::parseEventWithName";
        return;
    }
    if (!callback.empty() && !isStopped())
        callback(event.params());
}

void Connector::parseEventWithoutParams(const std::string& /*text*/, const boost::function<void()>& callback)
{
    if (!callback.empty() && !isStopped()) {
        callback();
        return;
    }
    LogLine(1) << "Can't parse "
               << "Connector::parseEventWithoutParams";
}

void Connector::parseAbList(const std::string& text)
{
    // The page reports through fireAbProgress/fireAbReady; a page it cannot
    // read reports nothing.
    parseAddressBook(*this, text);
}

void Connector::parseChatMessage(const std::string& text, bool history,
                                 const boost::function<void(const ImMsgParams&)>& callback)
{
    ServerMessageEvent event(history, serverApiVersion() >= 11);
    if (!event.parse(text)) {
        LogLine(1) << "Can't parse Chat Event";
        return;
    }
    if (!callback.empty() && !isStopped())
        callback(event.params());
}

void Connector::parseChatHistory(const std::string& text,
                                 const boost::function<void(const ImMsgHistoryParams&)>& callback)
{
    ServerMessageHistoryEvent event(serverApiVersion() >= 11);
    if (!event.parse(text)) {
        LogLine(1) << "Can't parse Chat History Event";
        return;
    }
    if (!callback.empty() && !isStopped())
        callback(event.params());
}

// One row of QUORVAN_EVENT_ROOTS: the handler binds a copy of the slot as it
// is now, so later changes to any table never reach this Connector.
#define QUORVAN_REGISTER_Generic(root, slotName, Event, name)                                                          \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<EventSlot::slotName> callback = m_handlers.slot<EventSlot::slotName>();       \
        m_eventHandlers[root] = [this, callback](const std::string& frame) { parseEvent<Event>(frame, callback); };    \
    }
#define QUORVAN_REGISTER_WithName(root, slotName, Event, name)                                                         \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<EventSlot::slotName> callback = m_handlers.slot<EventSlot::slotName>();       \
        const char* boundName = name;                                                                                  \
        m_eventHandlers[root] = [this, callback, boundName](const std::string& frame) {                                \
            parseEventWithName<Event>(frame, callback, boundName);                                                     \
        };                                                                                                             \
    }
#define QUORVAN_REGISTER_WithoutParams(root, slotName, Event, name)                                                    \
    {                                                                                                                  \
        const boost::function<void()> callback = m_handlers.slot<EventSlot::slotName>();                               \
        m_eventHandlers[root] = [this, callback](const std::string& frame) {                                           \
            parseEventWithoutParams(frame, callback);                                                                  \
        };                                                                                                             \
    }
#define QUORVAN_REGISTER_ChatMessage(root, slotName, Event, name)                                                      \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<EventSlot::slotName> callback = m_handlers.slot<EventSlot::slotName>();       \
        const bool history = std::string(root) == "messageHist";                                                       \
        m_eventHandlers[root] = [this, callback, history](const std::string& frame) {                                  \
            parseChatMessage(frame, history, callback);                                                                \
        };                                                                                                             \
    }
#define QUORVAN_REGISTER_ChatHistory(root, slotName, Event, name)                                                      \
    {                                                                                                                  \
        const CstaHandlerTable::SlotType<EventSlot::slotName> callback = m_handlers.slot<EventSlot::slotName>();       \
        m_eventHandlers[root] = [this, callback](const std::string& frame) { parseChatHistory(frame, callback); };     \
    }
#define QUORVAN_REGISTER_AbList(root, slotName, Event, name)                                                           \
    m_eventHandlers[root] = [this](const std::string& frame) { parseAbList(frame); };
#define QUORVAN_REGISTER_ROW(root, slotName, Event, Handler, name)                                                     \
    QUORVAN_REGISTER_##Handler(root, slotName, Event, name)

void Connector::registerEventHandlers()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    QUORVAN_EVENT_ROOTS(QUORVAN_REGISTER_ROW)
}

#undef QUORVAN_REGISTER_ROW
#undef QUORVAN_REGISTER_AbList
#undef QUORVAN_REGISTER_ChatHistory
#undef QUORVAN_REGISTER_ChatMessage
#undef QUORVAN_REGISTER_WithoutParams
#undef QUORVAN_REGISTER_WithName
#undef QUORVAN_REGISTER_Generic

// The address book's progress and completion, reported by the "ablist" pages.
void Connector::setAbCallbacks(boost::function<void()> ready, boost::function<void(int)> progress)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    m_abReady = std::move(ready);
    m_abProgress = std::move(progress);
}

void Connector::fireAbReady()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (m_abReady.empty()) {
        LogLine(1) << "Skip AbReady after logout";
        return;
    }
    // It fires once.
    boost::function<void()> ready;
    ready.swap(m_abReady);
    ready();
}

void Connector::fireAbProgress(int received)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (!m_abProgress.empty())
        m_abProgress(received);
}

void Connector::bookShrunk()
{
    // The book's texts are small blocks, which stay in the heap once freed.
    platform::HeapTrim::release();
}
