#include "protocol/connector/Connector.h"

#include "platform/HeapTrim.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/PlainTransport.h"
#include "protocol/connector/RunGuarded.h"
#include "protocol/connector/SecretMask.h"
#include "protocol/connector/ServerAddress.h"
#include "protocol/connector/TlsTransport.h"
#include "protocol/xml/LogLine.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

namespace {

constexpr size_t ReadChunk = 16384;
// Bytes read in one pass before the loop looks at its queue and timers again.
constexpr size_t ReadBudgetPerPass = 256 * 1024;
const char* const LogoutBody = "<logout/>";

} // namespace

Connector::Connector(const std::string& address, bool useTls, const CstaHandlerTable& handlers, bool chunkMode,
                     const ConnectorOptions& options)
    : m_options(options)
    , m_handlers(handlers)
    , m_sender(
          m_writeQueue, chunkMode, [this] { return Now(); },
          [this](const std::string& frame, bool keepalive) { FrameSent(frame, keepalive); })
    , m_readHold([this] { return Now(); }, [this](size_t frameBytes) { return DispatchAdmits(frameBytes); })
    , m_timeoutMs(static_cast<int>(options.answerTimeout.count()))
    , m_assembler(options.beforeFrameAllocation)
    , m_useTls(useTls)
    , m_transport(useTls ? std::unique_ptr<Transport>(new TlsTransport(m_socket))
                         : std::unique_ptr<Transport>(new PlainTransport(m_socket)))
    , m_chunkMode(chunkMode)
{
    ParseAddress(address);
    m_lastKeepalive = Now();
    m_dispatch.reset(new ThreadQueue([this](ThreadQueue::Item& item) { DispatchItem(item); },
                                     options.dispatchQueueLimit, options.dispatchQueueByteLimit,
                                     options.dispatchQueueTrim, [this] { m_wakeup.signal(); }));
    m_dispatchThreadId.store(m_dispatch->threadId());
    registerEventHandlers();
    LogLine(1) << "CSTA connector object created";
}

Connector::~Connector()
{
    LogLine(1) << "CSTA connector started to destroy";
    m_writeQueue.clear();
    Stop();
    StopDispatch();
    {
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        m_eventHandlers.clear();
        m_handlers.clear();
        m_abReady.clear();
    }
    // The threads are gone: nothing writes the book any more.
    if (addressBookBytes(m_addressBook) >= ReleaseAfterCut) {
        std::vector<AbEntry>().swap(m_addressBook);
        bookShrunk();
    }
    LogLine(1) << "CSTA connector object destroyed";
}

int Connector::timeoutSeconds() const
{
    return m_timeoutMs.load() / 1000;
}

bool Connector::isOwnThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    return self == m_connectorThreadId.load() || self == m_dispatchThreadId.load();
}

void Connector::ParseAddress(const std::string& address)
{
    m_address = ServerAddress::parse(address, m_useTls ? m_options.defaultTlsPort : m_options.defaultPlainPort);
}

int Connector::Start(const ConnectCallback& connectCallback)
{
    {
        // The connector thread reads the callback; it is set only before it runs.
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_connectorThread.joinable())
            m_connectCallback = connectCallback;
    }
    return StartWithReport(nullptr);
}

int Connector::StartWithReport(std::function<void(int code)> report)
{
    m_timeoutMs.store(static_cast<int>(m_options.answerTimeout.count()));
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (report && !m_connectorThread.joinable())
        m_connectReport = std::move(report);
    if (!m_connectorThread.joinable()) {
        try {
            m_connectorThread = std::thread([this] { ConnectorThreadMain(); });
        } catch (const std::system_error& error) {
            LogLine(3) << "Connector thread not started: " << error.what();
            m_lastError.store(255);
            return 1;
        }
    }
    m_lastError.store(0);
    return 0;
}

int Connector::Logout()
{
    const int id = NextInvokeId();
    if (!WritePacket(LogoutBody, id, false)) {
        m_lastError.store(255);
        return 1;
    }
    m_lastError.store(0);
    return 0;
}

int Connector::NextInvokeId()
{
    return m_requests.nextInvokeId();
}

bool Connector::WritePacket(const std::string& body, int invokeId, bool throttled)
{
    LogLine(1) << "WritePacket invokeId=" << invokeId;
    if (body.size() > Frame::MaxBodySize) {
        LogLine(3) << "WritePacket refused: a body of " << body.size()
                   << " bytes does not fit a frame, invokeId=" << invokeId;
        return false;
    }
    if (isStopped()) {
        LogLine(2) << "WritePacket dropped: the connection is stopped, invokeId=" << invokeId;
        return false;
    }
    if (body == LogoutBody) {
        std::lock_guard<std::mutex> lock(m_drainMutex);
        ++m_logoutsQueued;
    }
    m_writeQueue.push(MakeFrame(body, invokeId), throttled, m_chunkMode);
    m_wakeup.signal();
    return true;
}

void Connector::AdaptChunkSize(time_t sendTime, int invokeId)
{
    // A synchronous answer has no send time: release frames, keep the size.
    const double duration = sendTime == 0 ? -1.0 : std::difftime(std::time(nullptr), sendTime);
    m_writeQueue.adaptChunkSize(duration, invokeId);
    m_wakeup.signal();
}

void Connector::MoveTo(State next)
{
    // Forward only: a deliberate stop is never turned into a failure.
    State current = m_state.load();
    while (current < next && !m_state.compare_exchange_weak(current, next)) {
    }
}

void Connector::SetStopSignal()
{
    MoveTo(State::Ending);
    m_requests.stopWaits();
    {
        std::lock_guard<std::mutex> lock(m_drainMutex);
    }
    m_drained.notify_all();
    m_wakeup.signal();
}

void Connector::StopDispatch()
{
    std::unique_ptr<ThreadQueue> dispatch;
    {
        std::lock_guard<std::mutex> lock(m_dispatchMutex);
        dispatch = std::move(m_dispatch);
    }
    dispatch.reset(); // joins the dispatch thread outside the lock
    // Its id may now be given to another thread of the process.
    m_dispatchThreadId.store(std::thread::id());
}

void Connector::Stop()
{
    LogLine(1) << "Connector thread Stop()";
    if (isOwnThread()) {
        LogLine(3) << "Connector thread Stop() refused: called on the connection's own thread";
        return;
    }
    MoveTo(State::Stopped);
    // Nothing queued is handled any more: the queue goes now, not after
    // the connector thread has ended.
    {
        std::lock_guard<std::mutex> lock(m_dispatchMutex);
        if (m_dispatch)
            m_dispatch->stop();
    }
    m_requests.stopWaits();
    m_wakeup.signal();
    // Makes a call blocked in the kernel return; the connector thread still
    // owns and closes the descriptor.
    m_socket.shutdownBoth();
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (m_connectorThread.joinable()) {
            LogLine(1) << "Connector thread Stop() after set stopsignal";
            m_connectorThread.join();
            LogLine(1) << "Connector thread Stop() after wait";
        }
    }
    // A deliberate stop answers nobody: pending requests are dropped.
    m_requests.clear();
    StopDispatch();
}

void Connector::DrainLogout()
{
    if (isOwnThread())
        return; // Stop() refuses there; waiting would only hold the thread
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_connectorThread.joinable())
            return;
    }
    const auto limit = m_options.logoutDrainTimeout;
    std::unique_lock<std::mutex> lock(m_drainMutex);
    const auto drained = [this] { return m_logoutsSent >= m_logoutsQueued || isStopped(); };
    if (drained())
        return;
    LogLine(1) << "CSTA connector Disconnect: waiting up to " << limit.count() << " ms for the logout to be sent";
    if (!m_drained.wait_for(lock, limit, drained))
        LogLine(2) << "Logout not sent within " << limit.count() << " ms, disconnecting anyway";
}

int Connector::Disconnect()
{
    LogLine(1) << "CSTA connector Disconnect";
    DrainLogout();
    Stop();
    LogLine(1) << "CSTA connector Disconnect Done";
    return 0;
}

void Connector::Detach()
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    m_eventHandlers.clear();
    m_handlers.clear();
    m_abReady.clear();
}

// ---------------------------------------------------------------------------
// The connector thread: what was sent, what is read (its loop is in
// ConnectorConnect.cpp)

void Connector::FrameSent(const std::string& frame, bool keepalive)
{
    if (keepalive) {
        LogLine(1) << "Send keepalive message";
        return;
    }
    const int id = ReadInvokeId(frame);
    const std::string body = FrameText(frame);
    const std::string masked = MaskSentSecrets(body);
    LogLine(1) << "Packet sent <" << id << "> size(" << ReadFrameLength(frame.data()) << ") - " << masked;
    if (body == LogoutBody) {
        {
            std::lock_guard<std::mutex> lock(m_drainMutex);
            ++m_logoutsSent;
        }
        m_drained.notify_all();
    }
    if (masked.find("<logout/>") != std::string::npos || masked.find("<SnapshotDevice") != std::string::npos)
        HandleLogoutSent(id);
}

void Connector::HandleLogoutSent(int invokeId)
{
    AsyncPacketInfo info;
    if (m_requests.take(invokeId, info)) {
        // No request of this client makes such an entry; kept for the
        // protocol's SnapshotDevice. The callback gets no answer to read.
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (!info.callback.empty() && !isStopped() && !stopRequested()) {
            _AsyncResponseParams params;
            params.code = 0;
            params.response = nullptr;
            RunGuarded("Logout callback", [&] { info.callback(params); });
            LogLine(1) << "Logout or SnapshotDevice callback ok";
        } else {
            LogLine(2) << "Logout or SnapshotDevice callback = 0";
        }
    } else {
        m_requests.wakeWaiters();
    }
    LogLine(1) << "Logout or SnapshotDevice signal";
}

bool Connector::ReadAvailable()
{
    char buffer[ReadChunk];
    size_t total = 0;
    while (!m_readHold.held() && total < ReadBudgetPerPass) {
        const Transport::Result got = m_transport->read(buffer, sizeof buffer);
        if (got.status == Transport::WouldBlock)
            break;
        const bool closed = got.status == Transport::Closed;
        const bool failed = got.status == Transport::Failed;
        const int errorCode = got.errorCode;
        if (closed) {
            LogLine(2) << "Probably remote host will disconnect. Closing connection...";
            FailurePath("Remote host refused connection");
            return false;
        }
        if (failed) {
            LogLine(3) << "Socket error during read data " << errorCode;
            FailurePath("The connection to VELK is not available.");
            return false;
        }
        m_readHold.received();
        m_assembler.append(buffer, static_cast<size_t>(got.bytes));
        total += static_cast<size_t>(got.bytes);
        if (!DeliverAssembled())
            return false;
    }
    return true;
}

bool Connector::DeliverAssembled()
{
    std::string frame;
    for (;;) {
        if (isStopped()) {
            DisconnectPath();
            return false;
        }
        // Held: the rest waits in the assembler, in the TLS layer and in the
        // socket; the dispatch thread wakes this one once there is room.
        if (!m_readHold.admit(m_assembler.readyLength()))
            return true;
        switch (m_assembler.next(frame)) {
        case FrameAssembler::NeedMore:
            return true;
        case FrameAssembler::BadLength:
            LogLine(3) << "Invalid frame length " << m_assembler.badLength() << ", shorter than the frame header";
            LogLine(3) << "Socket error during read data " << EPROTO;
            FailurePath("The connection to VELK is not available.");
            return false;
        case FrameAssembler::FrameReady:
            if (m_framesWithoutMemory > 0) {
                LogLine(2) << "A frame could be stored again: " << m_framesWithoutMemory
                           << " frames were dropped for want of memory";
                m_framesWithoutMemory = 0;
            }
            RouteFrame(std::move(frame));
            break;
        case FrameAssembler::Dropped:
            DropUnstorableFrame();
            break;
        }
    }
}

void Connector::RouteFrame(std::string&& frame)
{
    // The frame is moved on from here, never copied.
    const int id = ReadInvokeId(frame);
    if (id == Frame::EventInvokeId) {
        PushDispatch(AsyncPacketInfo(), std::move(frame));
        return;
    }
    AsyncPacketInfo info;
    if (m_requests.take(id, info)) {
        PushDispatch(std::move(info), std::move(frame));
        return;
    }
    m_requests.putAnswer(std::move(frame));
}

void Connector::DropUnstorableFrame()
{
    const int id = m_assembler.droppedInvokeId();
    // One line when dropping starts, one count once a frame is stored again.
    if (m_framesWithoutMemory++ == 0)
        LogLine(3) << "No memory for a frame of " << m_assembler.droppedLength()
                   << " bytes, frame dropped: invokeId=" << id
                   << "; until a frame can be stored again, frames are dropped without a line";
    // What the assembler held of it is freed.
    platform::HeapTrim::release();
    if (id == Frame::EventInvokeId)
        return;
    // A request that waits for this answer fails at once, as when its answer
    // finds the dispatch queue full; a synchronous caller is woken at once
    // with its answer lost.
    AsyncPacketInfo info;
    if (m_requests.take(id, info))
        PushDispatch(std::move(info), std::string());
    else
        m_requests.answerLost(id);
}

void Connector::DisconnectPath()
{
    LogLine(1) << "CSTA Connector: Disconnecting... ";
    SetStopSignal();
    InternalDisconnect();
    LogLine(1) << "CSTA Connector: Disconnect ok, _this=" << this;
}

void Connector::FailurePath(const std::string& reason, bool keepDispatch)
{
    if (m_failing) {
        // Failed again on the way out (an exception): reported once only.
        DisconnectPath();
        return;
    }
    m_failing = true;
    // Waiters first, so a synchronous request on the dispatch thread returns
    // at once and the dispatch thread can be joined without delay.
    SetStopSignal();
    // Every request in flight is answered once, with code 5 and no answer,
    // so that nobody waits for it forever.
    std::deque<ThreadQueue::Item> failed;
    for (AsyncPacketInfo& info : m_requests.takeAll()) {
        ThreadQueue::Item item;
        item.info = std::move(info);
        failed.push_back(std::move(item));
    }
    if (keepDispatch) {
        for (ThreadQueue::Item& item : failed)
            PushDispatch(std::move(item.info), std::string());
    } else {
        // Answers already queued fail the same way, in their place; queued
        // events are dropped.
        std::unique_ptr<ThreadQueue> dispatch;
        {
            std::lock_guard<std::mutex> lock(m_dispatchMutex);
            dispatch = std::move(m_dispatch);
        }
        if (dispatch)
            dispatch->finishWith(std::move(failed));
        dispatch.reset();
        m_dispatchThreadId.store(std::thread::id());
    }
    RaiseNetworkError(reason);
    DisconnectPath();
}

void Connector::RaiseNetworkError(const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
    if (stopRequested())
        return;
    const auto& slot = m_handlers.slot<EventSlot::NetworkError>();
    if (slot.empty())
        return;
    _NetworkErrParams params;
    params.reason = reason;
    RunGuarded("Network error callback", [&] { slot(params); });
}
