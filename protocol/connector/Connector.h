#pragma once

#include "platform/TcpSocket.h"
#include "platform/WakeupSignal.h"
#include "protocol/connector/AsyncPacketInfo.h"
#include "protocol/connector/ConnectorOptions.h"
#include "protocol/connector/CstaHandlerTable.h"
#include "protocol/connector/FrameAssembler.h"
#include "protocol/connector/FrameSender.h"
#include "protocol/connector/ReadHold.h"
#include "protocol/connector/RequestsInFlight.h"
#include "protocol/connector/ServerAddress.h"
#include "protocol/connector/ThreadQueue.h"
#include "protocol/connector/Transport.h"
#include "protocol/connector/WriteQueue.h"

#include "protocol/events/AddressBook.h"

#include <boost/function.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _AsyncResponseParams;
class CSTAGeneralResponse;
class GetAgentStateResponse;
class MakeCallResponse;
class Request;
class ResponseParser;

// One connection to the phone system's server and everything that runs on
// it: the connector thread (connect, send, keepalive, read, route), the
// dispatch thread (answers and events, in arrival order), the queues and the
// copy of the handler table.
//
// Threads and locks:
// - The connector thread owns the socket and the TLS objects. It sleeps in
//   poll() on the socket and a wake-up signal; a queued frame, a due
//   keepalive or Stop() wakes it. Every wait is bounded.
// - The handler mutex is held while an event handler, an answer callback or
//   the NetworkError slot runs, and by Detach() to empty them. Lock order: handler mutex,
//   then pending-map lock, then write-queue lock; waiters' mutex before the
//   synchronous map's lock. A callback must not wait for a thread that is
//   inside Detach() (it would never return).
// - After Stop() (or the facade's destruction) no callback runs any more,
//   the NetworkError slot included, and both threads are joined. A connection that fails
//   by itself raises the NetworkError slot exactly once, after every request
//   in flight, its answer still queued or not, has had its callback once
//   (code 5 for one whose answer was not handled).
// - What the server sends costs bounded memory and is never dropped for
//   want of room: when the dispatch queue holds ThreadQueue's frames or
//   bytes, the connector thread stops reading (and assembling) until the
//   dispatch thread has brought it back under half and wakes it, so TCP
//   holds the server back. Keepalives and time-outs go on meanwhile; the
//   silence limit does not count the time reading is held. The dispatch
//   thread never waits for the connector thread. An answer is kept only for
//   a synchronous caller that waits for it, and the assembler holds one
//   frame and one read.
class Connector final : private AddressBookSink
{
public:
    using ConnectCallback = boost::function<void(_AsyncResponseParams&)>;

    Connector(const std::string& address, bool useTls, const CstaHandlerTable& handlers, bool chunkMode,
              const ConnectorOptions& options = ConnectorOptions());
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Starts the connector thread, which connects and then calls the connect
    // callback with code 0 (connected) or 2 (failed). 0, or 1 when the thread
    // could not be started.
    int Start(const ConnectCallback& connectCallback);
    // As Start(), with the outcome as a plain code (0 or 2).
    int StartWithReport(std::function<void(int code)> report);

    // Queues "<logout/>"; 0, or 1 when the connection is stopped.
    int Logout();

    void ParseAddress(const std::string& address);
    const std::string& host() const { return m_address.host; }
    int port() const { return m_address.port; }

    // Ends both threads and waits for them; refused on the connection's own threads.
    void Stop();
    // Stop(), after letting a queued logout go out (at most the options'
    // logoutDrainTimeout), so the server learns that the user left.
    int Disconnect();
    // Empties the event handlers and the table copy; waits for a handler that runs.
    void Detach();

    // Frames body with invokeId and queues it for the connector thread. false
    // (nothing queued, a log line) for a body too long for the frame or on a
    // stopped connection.
    bool WritePacket(const std::string& body, int invokeId, bool throttled);
    std::string DumpWriteQueue() const { return m_writeQueue.dump(); }

    // Hands out invoke ids 0..9998 in rising order, wrapping to 0, skipping
    // ids that a request in flight still holds.
    int NextInvokeId();

    // Asynchronous requests: 1 queued, -1 empty callback, 0 not queued (the
    // connection is stopped). The callback runs on the dispatch thread; when
    // the connection fails by itself it runs once with code 5 and no answer.
    int Login(const wchar_t* userType, const wchar_t* platform, const wchar_t* version, const wchar_t* userName,
              const wchar_t* password, int clientType, int serverType, int passwordMode, bool abNotify, int loginCapab,
              int mediaCapab, bool forced, const wchar_t* dcmode, const ConnectCallback& callback);
    int MonitorStart(const wchar_t* device, const ConnectCallback& callback, bool confEvents);
    // Synchronous requests: 1 an answer came, 0 none within the time-out (or
    // called on the connector thread, which reads the answers), -1 null answer.
    int MakeCall(const wchar_t* callingDevice, const wchar_t* calledNumber, const wchar_t* group,
                 const wchar_t* callerId, const wchar_t* callerName, MakeCallResponse* answer);
    int GetAgentState(const wchar_t* device, const wchar_t* group, GetAgentStateResponse* answer);
    int AssignDevice(const char* deviceType, const char* deviceId, const char* mode, CSTAGeneralResponse* answer);
    // 1 queued, -1 dropped on a stopped connection; no answer is awaited.
    int SetStatus(const wchar_t* status, bool automatic);

    // The address book and its notifications, for the "ablist" row (AbList,
    // Connector::parseAbList): each page is appended to addressBook() and
    // reported through fireAbProgress/fireAbReady. The book is written on the
    // dispatch thread; read it once the ready callback has run or the
    // connection has stopped. Nothing sets the callbacks in this client yet.
    void setAbCallbacks(boost::function<void()> ready, boost::function<void(int)> progress);
    void fireAbReady() override;
    void fireAbProgress(int received) override;
    std::vector<AbEntry>& addressBook() override { return m_addressBook; }
    void bookShrunk() override;

    bool WaitResponse(int invokeId, std::string& frame);
    int ProcessResponse(int invokeId, ResponseParser& request, CSTAGeneralResponse& answer);
    // The chat rows read the new message format from 11 on; a login answer
    // that states "apiversion" sets it.
    int serverApiVersion() const { return m_serverApiVersion.load(); }
    size_t pendingCount();
    // The most frames and bytes the dispatch queue held at once.
    StoreLimits dispatchHighWater();
    // Answers kept for synchronous callers that wait; nobody else's are kept.
    size_t storedAnswerCount() const;

    int lastError() const { return m_lastError.load(); }
    void setLastError(int code) { m_lastError.store(code); }
    int timeoutSeconds() const;
    bool isStopped() const { return m_state.load() >= State::Ending; }
    // True on the connector or the dispatch thread of this connection.
    bool isOwnThread() const;
    bool chunkMode() const { return m_chunkMode; }
    const ConnectorOptions& options() const { return m_options; }

    // Runs one received frame (header included) through the dispatch step on
    // the calling thread, as the dispatch thread does: log line, root lookup,
    // handler. For benchmarks of the delivery path; the connection's own
    // frames go through the dispatch thread.
    void DispatchReceived(std::string frame);

    // Makes the connector thread look at its queue and timers at once (tests
    // that move an injected clock use it).
    void WakeConnectorThread() { m_wakeup.signal(); }

private:
    // Moves forward only, from Idle to Stopped.
    enum class State
    {
        Idle,
        Connecting,
        Connected,
        Ending, // the connection ends by itself (failure, lost server)
        Stopped // Stop() was asked: nobody is told any more
    };
    // Connector thread only: 0 connected, 1 or -1 failed.
    int Connect();
    int InternalDisconnect();
    void AdaptChunkSize(time_t sendTime, int invokeId);
    void MoveTo(State next);
    bool stopRequested() const { return m_state.load() == State::Stopped; }

    void ConnectorThreadMain();
    void ConnectAndRun();
    void RunLoop();
    // One pass of the loop: send, keepalive, wait, read. false: the thread ends.
    bool RunPass();
    // false (the connection failed) once the server has been silent too long.
    bool CheckSilence();
    // Queues a keepalive when due and sends what the transport takes; false
    // (the connection failed) on a send error or time-out.
    bool SendStep();
    // Waits for the socket, the wake-up or the next timer; readable: the
    // socket has something to read (or, while reading is held, to report).
    // false: the thread ends.
    bool WaitForSocket(bool& readable);
    bool ReadAvailable();
    // Hands the assembled frames on while the dispatch queue admits them;
    // else holds reading.
    bool DeliverAssembled();
    bool DispatchAdmits(size_t frameBytes);
    void RouteFrame(std::string&& frame);
    // The assembler found no memory for a frame and left it out.
    void DropUnstorableFrame();
    void HandleLogoutSent(int invokeId);
    void ReportConnect(int code);

    // Every end of the connector thread: stop signal, close, log.
    void DisconnectPath();
    // A failed or lost connection: stop, fail every request in flight and
    // every queued answer with code 5, end the dispatch thread (unless
    // keepDispatch), raise the NetworkError slot unless stopped deliberately,
    // then DisconnectPath(). Once per connection.
    void FailurePath(const std::string& reason, bool keepDispatch = false);
    void RaiseNetworkError(const std::string& reason);
    void SetStopSignal();
    // Waits until every queued logout has been written, the connection has
    // ended, or the drain time-out has passed.
    void DrainLogout();
    void StopDispatch();
    // Event delivery (dispatch thread): fills m_eventHandlers from the root
    // list, once, during construction.
    void registerEventHandlers();
    // Every handler gets the event's text: the body after the header, up to
    // its first zero byte.
    template <typename Event, typename Callback> void parseEvent(const std::string& text, const Callback& callback);
    template <typename Event, typename Callback>
    void parseEventWithName(const std::string& text, const Callback& callback, const char* name);
    void parseEventWithoutParams(const std::string& text, const boost::function<void()>& callback);
    // "ablist": one page of the address book, through parseAddressBook.
    void parseAbList(const std::string& text);
    // The chat rows: "message" / "messageHist" (history bound at
    // registration) and "messageHistChunks".
    void parseChatMessage(const std::string& text, bool history,
                          const boost::function<void(const ImMsgParams&)>& callback);
    void parseChatHistory(const std::string& text, const boost::function<void(const ImMsgHistoryParams&)>& callback);

    void PushDispatch(AsyncPacketInfo info, std::string&& frame);
    int SendAsync(const std::string& xml, const std::shared_ptr<Request>& reader, const ConnectCallback& callback,
                  bool throttled);
    void OnAsyncResponse(AsyncPacketInfo& info, const std::string& body, int invokeId,
                         const std::shared_ptr<Request>& reader);
    void OnErrorResponse(const std::string& body, AsyncPacketInfo& info);
    // Reads an answer body as an error answer into answer (synchronous path).
    void ReadErrorAnswer(const std::string& body, CSTAGeneralResponse& answer);
    // Reads the answer frame with request, else as an error answer after
    // logRejected(); true when request took it. An empty frame (the answer
    // was lost) reads as an answer nothing accepts.
    template <typename LogRejected>
    bool ReadAnswer(int invokeId, const std::string& frame, ResponseParser& request, CSTAGeneralResponse& answer,
                    const LogRejected& logRejected);
    // An id whose answer a synchronous caller of this thread will wait for.
    int NextAwaitedInvokeId();
    bool IsConnectorThread() const { return std::this_thread::get_id() == m_connectorThreadId.load(); }
    void DispatchItem(ThreadQueue::Item& item);
    // The frame's dispatch step, without the stop check and the answer's
    // last resort.
    void DispatchFrame(ThreadQueue::Item& item);
    // Calls the answer's callback and notes that it ran.
    static void Answer(AsyncPacketInfo& info, _AsyncResponseParams& params);
    // text: the body up to its first zero byte.
    void DispatchEvent(const std::string& text);
    void FrameSent(const std::string& frame, bool keepalive);

    std::chrono::steady_clock::time_point Now() const { return m_options.now(); }

    const ConnectorOptions m_options;
    // Stopped only by Stop(): a deliberate end raises no NetworkError.
    std::atomic<State> m_state{State::Idle};
    ConnectCallback m_connectCallback;
    std::function<void(int)> m_connectReport;

    std::recursive_mutex m_handlerMutex;
    std::map<std::string, boost::function<void(const std::string&)>> m_eventHandlers;
    CstaHandlerTable m_handlers;

    WriteQueue m_writeQueue;
    FrameSender m_sender; // connector thread only
    ReadHold m_readHold;  // connector thread only
    RequestsInFlight m_requests;

    std::atomic<int> m_lastError{0};
    std::atomic<int> m_timeoutMs;
    ServerAddress m_address;

    // Connector thread only.
    FrameAssembler m_assembler;
    platform::TcpSocket m_socket;
    bool m_useTls;
    // Plain or TLS, chosen once at construction.
    std::unique_ptr<Transport> m_transport;
    std::chrono::steady_clock::time_point m_lastKeepalive;
    bool m_failing = false; // FailurePath() has begun
    // Frames dropped for want of memory since one was last stored.
    size_t m_framesWithoutMemory = 0;

    // Logout frames queued and written, for the drain before a disconnect.
    std::mutex m_drainMutex;
    std::condition_variable m_drained;
    unsigned m_logoutsQueued = 0;
    unsigned m_logoutsSent = 0;

    platform::WakeupSignal m_wakeup;
    std::thread m_connectorThread;
    std::atomic<std::thread::id> m_connectorThreadId{};
    std::mutex m_threadMutex; // guards starting and joining the threads

    std::atomic<int> m_serverApiVersion{11};

    std::mutex m_dispatchMutex;
    std::unique_ptr<ThreadQueue> m_dispatch;
    std::atomic<std::thread::id> m_dispatchThreadId{};

    // The "ablist" row's address book and callbacks (see setAbCallbacks).
    std::vector<AbEntry> m_addressBook;
    boost::function<void()> m_abReady;
    boost::function<void(int)> m_abProgress;

    const bool m_chunkMode;
};
