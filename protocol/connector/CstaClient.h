#pragma once

#include "protocol/connector/ConnectorOptions.h"
#include "protocol/connector/CstaHandlerTable.h"

#include <boost/function.hpp>

#include <cstdint>
#include <memory>
#include <mutex>

class Connector;
class CSTAGeneralResponse;
class GetAgentStateResponse;
class LogBase;
class MakeCallResponse;
struct _AsyncResponseParams;

// Facade result codes.
enum CstaResult
{
    CstaOk = 0,
    CstaFailed = 1,
    CstaNoConnection = -1
};

// Last-error codes stored in the Connector by each facade operation.
enum CstaLastError
{
    CstaErrorNone = 0,
    CstaErrorNoAnswer = 4,
    CstaErrorBadAnswer = 5,
    CstaErrorInternal = 255
};

// Process-wide: before the first connection (ignores SIGPIPE, so a write to a
// closed socket fails instead of ending the process; starts OpenSSL and libxml2).
void CstaStartup();
// Process-wide: after the last Connector is gone. OpenSSL 3 and libxml2 clean
// up at exit by themselves.
void CstaCleanup();
// Installs the library's log sink (not owned; null: log nothing).
void CstaSetLogSink(LogBase* sink);

// The facade the application calls: at most one Connector and a copy of the
// handler table, taken at construction.
//
// Every operation may be called from any thread. The Connector is held by a
// shared pointer; each operation works on its own copy, so a reconnect or the
// facade's destruction never frees a Connector that another thread is using:
// they swap the pointer, stop the old Connector (which wakes blocked
// synchronous callers at once), wait until the other users have let go, and
// destroy it on the calling thread. Replacing or destroying it from one of its
// own threads (a callback) is refused with a log line.
class CstaClient
{
public:
    explicit CstaClient(const CstaHandlerTable& table, const ConnectorOptions& options = ConnectorOptions());
    ~CstaClient();
    CstaClient(const CstaClient&) = delete;
    CstaClient& operator=(const CstaClient&) = delete;

    // Replaces the Connector with a new one for address ("host", "host:port"
    // or "[v6]:port") and starts it; the connect callback runs on the
    // connector thread with code 0 (connected) or 2 (failed). 0, or 1 when the
    // thread could not start (or the call came from the old connection's own
    // thread).
    int CstaAsyncConnect(const char* address, bool useTls,
                         const boost::function<void(_AsyncResponseParams&)>& connectCallback, bool chunkMode);
    // Stops the connection (threads joined; no callback runs afterwards).
    int CstaDisconnect();
    // Queues "<logout/>"; no answer is awaited.
    int CstaLogout();

    // Asynchronous requests: 0 queued, 1 not (last error 255), -1 without a
    // connection. The callback runs on the dispatch thread with the parsed
    // answer (valid only during the call), an error answer, or code 5.
    // The third login argument is not used: the request carries "User".
    int CstaLogin(const wchar_t* user, const wchar_t* password, const wchar_t* unusedType, const wchar_t* platform,
                  const wchar_t* version, int clientType, int serverType, int passwordMode, bool abNotify,
                  int loginCapab, int mediaCapab, bool forced, const wchar_t* dcMode,
                  const boost::function<void(_AsyncResponseParams&)>& callback);
    int CstaMonitorStart(const wchar_t* device, const boost::function<void(_AsyncResponseParams&)>& callback,
                         bool confEvents);
    // Synchronous requests: block up to the answer time-out. 0 an answer came
    // and was understood (an error answer included: see isError); 1 otherwise
    // (last error 4 no answer, 5 not understood, 255 a null answer).
    int CstaMakeCall(const wchar_t* callingDevice, const wchar_t* calledNumber, const wchar_t* group,
                     const wchar_t* callerId, const wchar_t* callerName, MakeCallResponse* answer);
    int CstaGetAgentState(const wchar_t* device, const wchar_t* group, GetAgentStateResponse* answer);
    int CstaAssignDevice(const char* deviceType, const char* deviceId, const char* mode, CSTAGeneralResponse* answer);
    // Queues the presence status; no answer is awaited.
    int CstaSetStatus(const wchar_t* status, bool automatic);

    // Names one connection made by CstaAsyncConnect; 0 names none. A later
    // connect gets a new id, so an id never names the connection that
    // replaced its own.
    using ConnectionId = std::uint64_t;
    // The id of the current connection, 0 before the first connect.
    ConnectionId currentConnection() const;
    // True when connection is no longer the current one (a replaced
    // connection has been stopped) or has stopped or failed.
    bool isConnectionStopped(ConnectionId connection) const;
    // CstaDisconnect, but only while connection is still the current one, so
    // a caller never stops a connection that somebody else made since.
    // True when it disconnected.
    bool disconnectIfCurrent(ConnectionId connection);

    // The last-error code of the current Connector, -1 without one.
    int lastError() const;
    // The current Connector (tests and the request operations).
    std::shared_ptr<Connector> connector() const;

private:
    struct Retired;
    // Stops and destroys the current Connector; false when refused.
    bool retireConnector();

    mutable std::mutex m_mutex;
    std::shared_ptr<Connector> m_connector;
    std::shared_ptr<Retired> m_retired; // the release signal of m_connector
    ConnectionId m_connectionId = 0;    // of m_connector
    CstaHandlerTable m_handlers;
    const ConnectorOptions m_options;
};
