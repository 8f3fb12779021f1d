/*
 * Passes each client call to the one current Connector and turns its numeric result into a return
 * code and a last error. A call copies the shared pointer under m_mutex and then works on the copy
 * without the lock, so a long wait for an answer does not block other calls. CstaAsyncConnect has
 * to come first, as requests without a Connector return CstaNoConnection. Connecting again or
 * destroying the client retires the old Connector: it is stopped and detached, and normally
 * deleted by the retiring thread once the last copy is gone.
 */
#include "protocol/connector/CstaClient.h"

#include "platform/TcpSocket.h"
#include "platform/TlsLibrary.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/MakeCallResponse.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/XmlHelpers.h"

#include <condition_variable>

void CstaStartup()
{
    // On POSIX systems, writing to a socket whose peer has gone raises a signal that ends the
    // process by default. With it ignored, the write fails with an error that the caller can
    // handle.
    platform::TcpSocket::ignoreBrokenPipeSignal();
    platform::TlsLibrary::start();
    ensureXmlInit();
}

void CstaCleanup() {}

void CstaSetLogSink(LogBase* sink)
{
    LogLine::installSink(sink);
}

// Tells the facade when the last user of a retired Connector has let go.
struct CstaClient::Retired
{
    // Guards both flags, so that the waiting facade and the last user agree on which of them
    // deletes the Connector.
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    bool abandoned = false; // the facade stopped waiting: the last user deletes it
};

CstaClient::CstaClient(const CstaHandlerTable& table, const ConnectorOptions& options)
    : m_handlers(table)
    , m_options(options)
{}

CstaClient::~CstaClient()
{
    // Comes before the handlers are cleared, because a handler may still be in progress until the
    // connection has been stopped and detached.
    retireConnector();
    m_handlers.clear();
}

// The copy keeps the Connector alive for the length of a call, even if another thread retires it
// meanwhile.
std::shared_ptr<Connector> CstaClient::connector() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connector;
}

// 0 stands for no connection. Retiring does not reset m_connectionId, so the pointer has to be
// checked as well.
CstaClient::ConnectionId CstaClient::currentConnection() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connector ? m_connectionId : 0;
}

// A connection that has been replaced counts as stopped: asking about 3 while 4 is current gives
// true. The id can still match after the Connector was retired, hence the null check at the end.
bool CstaClient::isConnectionStopped(ConnectionId connection) const
{
    std::shared_ptr<Connector> current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (connection == 0 || connection != m_connectionId)
            return true;
        current = m_connector;
    }
    return !current || current->isStopped();
}

// Keeps a late disconnect from hitting a newer connection. The pointer is taken under the same
// lock as the id check, so if a replacement slips in afterwards, Disconnect still goes to the
// connection that was meant.
bool CstaClient::disconnectIfCurrent(ConnectionId connection)
{
    std::shared_ptr<Connector> current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (connection == 0 || connection != m_connectionId)
            return false;
        current = m_connector;
    }
    if (!current)
        return false;
    current->Disconnect();
    current->setLastError(CstaErrorNone);
    return true;
}

int CstaClient::lastError() const
{
    const std::shared_ptr<Connector> connection = connector();
    return connection ? connection->lastError() : -1;
}

bool CstaClient::retireConnector()
{
    std::shared_ptr<Connector> old;
    std::shared_ptr<Retired> retired;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connector)
            return true;
        // One of the connection's own threads would wait here for itself to let go, so the call is
        // refused and the connection stays current.
        if (m_connector->isOwnThread()) {
            LogLine(3) << "Refused to replace or destroy the connection on one of its own threads";
            return false;
        }
        // Once swapped out under the lock, the Connector is invisible to new calls, and only this
        // thread takes it down, even if two retire at once.
        old.swap(m_connector);
        retired.swap(m_retired);
    }
    // Stop first: blocked synchronous callers wake at once, so a handler in
    // progress returns and Detach does not wait out their time-out.
    old->Stop();
    old->Detach();
    // The shared pointer's deleter usually only reports, so the bare pointer is needed for the
    // delete below. The reset has to come before the lock: if this is the last copy, the deleter
    // runs right here and takes the same mutex.
    Connector* raw = old.get();
    old.reset();
    std::unique_lock<std::mutex> lock(retired->mutex);
    // Longer than a synchronous call can normally wait for its answer: with the default of 60
    // seconds this gives 65.
    const auto patience = m_options.answerTimeout + std::chrono::seconds(5);
    if (!retired->released.wait_for(lock, patience, [&] { return retired->done; })) {
        // Set with the mutex held, so a deleter that runs later is sure to see it and deletes the
        // object itself.
        retired->abandoned = true;
        LogLine(3) << "A stopped connection is still in use; it is destroyed when its last user returns";
        return true;
    }
    lock.unlock();
    delete raw;
    return true;
}

int CstaClient::CstaAsyncConnect(const char* address, bool useTls,
                                 const boost::function<void(_AsyncResponseParams&)>& connectCallback, bool chunkMode)
{
    if (!retireConnector())
        return CstaFailed;
    const std::string text = address ? address : "";
    LogLine(1) << "CstaAsyncConnect=" << text;
    auto retired = std::make_shared<Retired>();
    auto* raw = new Connector(text, useTls, m_handlers, chunkMode, m_options);
    // Runs when the last copy goes, on whichever thread held it. Normally it only wakes
    // retireConnector, which keeps the destructor off that thread; it deletes only when the wait
    // was given up.
    std::shared_ptr<Connector> connection(raw, [retired](Connector* object) {
        std::unique_lock<std::mutex> lock(retired->mutex);
        retired->done = true;
        if (retired->abandoned) {
            // Released first, so that the Connector's destructor does not run with the mutex held.
            lock.unlock();
            delete object;
            return;
        }
        retired->released.notify_all();
    });
    {
        // Pointer, release state and id change together, so no reader can pair a new id with an
        // old Connector.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connector = connection;
        m_retired = retired;
        ++m_connectionId;
    }
    LogLine(1) << "CstaAsyncConnect ready =" << text;
    // Started only after it was stored and outside the lock, so a callback that calls back into
    // the client finds the connection and does not block on m_mutex.
    return connection->Start(connectCallback);
}

int CstaClient::CstaDisconnect()
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    connection->Disconnect();
    connection->setLastError(CstaErrorNone);
    return CstaOk;
}

int CstaClient::CstaLogout()
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    return connection->Logout();
}

namespace {

// Result of an asynchronous request operation: 1 queued.
int asyncResult(Connector& connection, int result)
{
    if (result == 1) {
        connection.setLastError(CstaErrorNone);
        return CstaOk;
    }
    connection.setLastError(CstaErrorInternal);
    return CstaFailed;
}

// Result of a synchronous request operation: 1 an answer came, 0 none, else failure.
int syncResult(Connector& connection, int result, const CSTAGeneralResponse* answer)
{
    if (result == 1 && answer && answer->valid) {
        connection.setLastError(CstaErrorNone);
        return CstaOk;
    }
    if (result == 1)
        connection.setLastError(CstaErrorBadAnswer);
    else if (result == 0)
        connection.setLastError(CstaErrorNoAnswer);
    else
        connection.setLastError(CstaErrorInternal);
    return CstaFailed;
}

} // namespace

int CstaClient::CstaLogin(const wchar_t* user, const wchar_t* password, const wchar_t* /*unusedType*/,
                          const wchar_t* platform, const wchar_t* version, int clientType, int serverType,
                          int passwordMode, bool abNotify, int loginCapab, int mediaCapab, bool forced,
                          const wchar_t* dcMode, const boost::function<void(_AsyncResponseParams&)>& callback)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    // The user type is fixed here and the third parameter is ignored. Login takes platform and
    // version before the user and password, the reverse of this method's order; all are wide
    // strings, so the compiler would not notice a mix-up.
    return asyncResult(*connection,
                       connection->Login(L"User", platform, version, user, password, clientType, serverType,
                                         passwordMode, abNotify, loginCapab, mediaCapab, forced, dcMode, callback));
}

int CstaClient::CstaMonitorStart(const wchar_t* device, const boost::function<void(_AsyncResponseParams&)>& callback,
                                 bool confEvents)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    return asyncResult(*connection, connection->MonitorStart(device, callback, confEvents));
}

int CstaClient::CstaMakeCall(const wchar_t* callingDevice, const wchar_t* calledNumber, const wchar_t* group,
                             const wchar_t* callerId, const wchar_t* callerName, MakeCallResponse* answer)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    const int result = connection->MakeCall(callingDevice, calledNumber, group, callerId, callerName, answer);
    return syncResult(*connection, result, static_cast<const CSTAGeneralResponse*>(answer));
}

int CstaClient::CstaGetAgentState(const wchar_t* device, const wchar_t* group, GetAgentStateResponse* answer)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    const int result = connection->GetAgentState(device, group, answer);
    return syncResult(*connection, result, static_cast<const CSTAGeneralResponse*>(answer));
}

int CstaClient::CstaAssignDevice(const char* deviceType, const char* deviceId, const char* mode,
                                 CSTAGeneralResponse* answer)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    return syncResult(*connection, connection->AssignDevice(deviceType, deviceId, mode, answer), answer);
}

// CstaOk means that the request was queued. The server's reply is not waited for, so a refused
// status does not show here.
int CstaClient::CstaSetStatus(const wchar_t* status, bool automatic)
{
    const std::shared_ptr<Connector> connection = connector();
    if (!connection)
        return CstaNoConnection;
    const int result = connection->SetStatus(status, automatic);
    if (result == 1) {
        connection->setLastError(CstaErrorNone);
        return CstaOk;
    }
    connection->setLastError(result == 0 ? CstaErrorNoAnswer : CstaErrorInternal);
    return CstaFailed;
}
