#include "protocol/connector/CstaClient.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/LogLine.h"
#include "protocol/connector/XmlHelpers.h"
#include "platform/TcpSocket.h"

#include <openssl/ssl.h>

#include <condition_variable>

void CstaStartup()
{
    platform::TcpSocket::ignoreBrokenPipeSignal();
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    ensureXmlInit();
}

void CstaCleanup()
{
}

void CstaSetLogSink(LogBase* sink)
{
    LogLine::installSink(sink);
}

// Tells the facade when the last user of a retired Connector has let go.
struct CstaClient::Retired
{
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    bool abandoned = false; // the facade stopped waiting: the last user deletes it
};

CstaClient::CstaClient(const CstaHandlerTable& table, const ConnectorOptions& options)
    : m_handlers(table)
    , m_options(options)
{
}

CstaClient::~CstaClient()
{
    retireConnector();
    m_handlers.clear();
}

std::shared_ptr<Connector> CstaClient::connector() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connector;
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
        if (m_connector->isOwnThread()) {
            LogLine(3) << "Refused to replace or destroy the connection on one of its own threads";
            return false;
        }
        old.swap(m_connector);
        retired.swap(m_retired);
    }
    // Stop first: blocked synchronous callers wake at once, so a handler in
    // progress returns and Detach does not wait out their time-out.
    old->Stop();
    old->Detach();
    Connector* raw = old.get();
    old.reset();
    std::unique_lock<std::mutex> lock(retired->mutex);
    const auto patience = m_options.answerTimeout + std::chrono::seconds(5);
    if (!retired->released.wait_for(lock, patience, [&] { return retired->done; })) {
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
    std::shared_ptr<Connector> connection(raw, [retired](Connector* object) {
        std::unique_lock<std::mutex> lock(retired->mutex);
        retired->done = true;
        if (retired->abandoned) {
            lock.unlock();
            delete object;
            return;
        }
        retired->released.notify_all();
    });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connector = connection;
        m_retired = retired;
    }
    LogLine(1) << "CstaAsyncConnect ready =" << text;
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
