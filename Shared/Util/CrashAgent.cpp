/*
 * Connects this process to an external crash handler through two shared-memory lists and a set of
 * named events. The constructor starts a handler if the lists are not there yet, pushes the
 * process's record to the agents list and prepares what a crash needs. On a crash, onCrash()
 * writes the dump, then pushes the process id to the data list and sets the events, relying on a
 * buffer, paths and a descriptor made beforehand. The destructor goes the other way: signals off,
 * record removed, shared memory released.
 */
#include "Shared/Util/CrashAgent.h"

#include "platform/CrashSignals.h"
#include "platform/NamedEvent.h"
#include "platform/SignalSafeIo.h"
#include "Shared/Util/FixedText.h"
#include "Shared/Util/MiniDumpWriter.h"
#include "Shared/Util/ProxySelector.h"
#include "Shared/Util/SharedMemoryImpl.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>

namespace {

void log(const std::string& text)
{
    ProxySelector() << text;
}

// Sets a named event of the handler outside the crash path.
bool setEvent(const char* name)
{
    const auto event = platform::NamedEvent::open(name);
    return event && event->set();
}

void signalLifeCycleEvent()
{
    if (!setEvent(CrashAgent::LifeCycleEventName))
        log("Can not open life cycle event");
}

// The local time's offset for the crash path's log lines, taken at start.
int logOffsetSeconds = 0;

} // namespace

QString CrashAgent::handlerLogPath()
{
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(HandlerLogName);
}

CrashAgent::CrashAgent(const CrashReportParams& params, MiniDumpWriter& writer)
    : CrashAgent(params, writer, Options())
{}

CrashAgent::CrashAgent(const CrashReportParams& params, MiniDumpWriter& /*writer*/, const Options& options)
    : m_options(options)
{
    // Order matters: start() makes the shared memory that prepareCrashPath() readies, and the
    // signal handler comes last, so onCrash() cannot run on half-set members.
    start(params);
    prepareCrashPath();
    m_installed = platform::CrashSignals::install(&CrashAgent::onCrash, this);
    if (!m_installed)
        log("Unable to install the crash handler");
}

CrashAgent::~CrashAgent()
{
    // Signals go first, so onCrash() cannot reach lists or a descriptor that the next steps
    // release.
    if (m_installed)
        platform::CrashSignals::uninstall();
    stop();
    platform::SignalSafeIo::close(m_logFd);
}

void CrashAgent::start(const CrashReportParams& params)
{
    m_sharedAgents.reset();
    m_sharedData.reset();
    // Set before the handler starts: startHandlerProcess() writes handlerPid into m_params, and
    // subscribe() then pushes the record with it.
    m_params = params;
    startHandlerProcess(params);
    if (attachSharedMemory())
        subscribe();
    else
        log("Unable to attach to shared memory");
}

void CrashAgent::stop()
{
    // Read back first: the stored record supplies the content unsubscribe() removes and the
    // handlerPid tested below.
    refreshParams();
    unsubscribe();
    if (m_params.handlerPid != 0)
        signalLifeCycleEvent();
    releaseSharedMemory();
}

void CrashAgent::startHandlerProcess(const CrashReportParams& params)
{
    // The liveness check: lists left by a handler that died count as none.
    if (SharedMemoryImpl::exists(QLatin1String(SharedMemoryAgentsKey)) &&
        SharedMemoryImpl::exists(QLatin1String(SharedMemoryDataKey))) {
        log("Shared events already exists, do not start crash handler process.");
        return;
    }
    // Created before the process, so the handler can find it however soon it is ready; the wait
    // below lasts at most startWaitMs, 7000 ms by default.
    const auto startEvent = platform::NamedEvent::create(StartEventName);
    if (!startEvent) {
        log("Unable to create start event");
        return;
    }
    qint64 pid = 0;
    const bool started =
        !params.handlerPath.isEmpty() && QProcess::startDetached(params.handlerPath, {}, QString(), &pid);
    // Zero stands for no started handler; stop() and reportCrash() then leave the life cycle event
    // alone.
    m_params.handlerPid = started ? static_cast<quint32>(pid) : 0;
    if (!started) {
        log("Unable to start handler process");
        return;
    }
    // Whether the handler said it is ready is not examined: the attach tells.
    startEvent->wait(m_options.startWaitMs);
}

bool CrashAgent::attachSharedMemory()
{
    m_sharedAgents = std::make_unique<SharedMemoryImpl>(QLatin1String(SharedMemoryAgentsKey));
    m_sharedData = std::make_unique<SharedMemoryImpl>(QLatin1String(SharedMemoryDataKey));
    // Both lists are tried even if the first fails, so the log names each one missing. The objects
    // stay after a failure, so a non-null pointer does not prove an attached list.
    bool attached = true;
    if (!m_sharedData->attach(QSharedMemory::ReadWrite)) {
        log("Can not attach to shared memory SharedMemoryDataKey");
        attached = false;
    }
    if (!m_sharedAgents->attach(QSharedMemory::ReadWrite)) {
        log("Can not attach to shared memory SharedMemoryAgentsKey");
        attached = false;
    }
    return attached;
}

void CrashAgent::releaseSharedMemory()
{
    m_sharedAgents.reset();
    m_sharedData.reset();
}

void CrashAgent::subscribe()
{
    m_sharedAgents->push(serializeCrashReportParams(m_params));
}

void CrashAgent::unsubscribe()
{
    if (!m_sharedAgents)
        return;
    if (!m_sharedAgents->remove(serializeCrashReportParams(m_params)))
        log("Can not unsubscribe agent");
}

void CrashAgent::refreshParams()
{
    if (!m_sharedAgents) {
        log("m_sharedAgents is not available");
        return;
    }
    // A missing record comes back empty, so the name tells the cases apart; a stored record
    // without a name counts as missing too, and m_params is then kept.
    CrashReportParams stored = findCrashReportParams(*m_sharedAgents, m_params.processId);
    if (!stored.appName.isEmpty())
        m_params = stored;
    else
        log("Can not find appInfo by processId");
}

void CrashAgent::prepareCrashPath()
{
    // For process 4242 the record is four digits and a line feed, five bytes; it is built here
    // because building it allocates.
    const SharedBuffer pidRecord = serializePidRecord(m_params.processId);
    m_pidRecord = QByteArray(reinterpret_cast<const char*>(pidRecord.data()), pidRecord.size());
    // A path that cannot be had becomes empty, which reportCrash() takes as an event it cannot
    // set.
    m_dataEventPath = platform::NamedEvent::pathOf(DataEventName).value_or(std::string());
    m_lifeCycleEventPath = platform::NamedEvent::pathOf(LifeCycleEventName).value_or(std::string());
    if (m_sharedData && m_sharedData->isAttached() && !m_sharedData->prepareCrashPush())
        log("Can not prepare the crash notice");
    if (!m_options.logPath.empty()) {
        m_logFd = platform::SignalSafeIo::openForAppend(m_options.logPath);
        if (m_logFd < 0)
            log("Can not open the log for the crash path: " + m_options.logPath);
    }
    if (!MiniDumpWriter::prepare(m_params.dumpPrefix))
        log("Can not prepare the dump writer");
    // Taken once, so crash lines keep this offset even if daylight saving changes while the
    // program runs; two hours ahead of UTC gives 7200.
    logOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
}

void CrashAgent::writeLogLine(const char* text) const
{
    if (m_logFd < 0)
        return;
    using platform::SignalSafeIo;
    const long long now = SignalSafeIo::realTimeMs();
    const DumpTime time = DumpTime::fromEpoch(now, logOffsetSeconds);
    // One byte is kept back for the line feed, so a cut line still ends.
    char buffer[1024];
    FixedText line(buffer, sizeof buffer - 1);
    line.put('[');
    time.appendTo(line, "-- ::.");
    // Milliseconds are widened to six digits to match the microseconds of the normal log: 45
    // becomes 45000 and prints as 045000.
    line.number(time.millisecond * 1000ULL, 6);
    line.text("] [0x");
    line.number(SignalSafeIo::threadHandle(), 16, 16);
    line.text("]: ProxySelector::operator <<; ");
    line.text(text);
    size_t length = line.length();
    buffer[length++] = '\n';
    SignalSafeIo::writeAll(m_logFd, buffer, length);
}

void CrashAgent::onCrash(const platform::CrashContext& context, void* user)
{
    auto* agent = static_cast<CrashAgent*>(user);
    agent->writeLogLine("Vectored crash exception");
    // A failed dump does not stop the report: the reason and the error text are logged, and
    // reportCrash() still runs.
    const MiniDumpWriter::DumpResult dump = MiniDumpWriter::writeDump(context);
    if (dump.failure) {
        agent->writeLogLine(dump.failure);
        agent->writeLogLine(platform::SignalSafeIo::errorText(dump.error));
    }
    agent->writeLogLine(dump.path ? dump.path : "");
    agent->reportCrash();
}

void CrashAgent::reportCrash()
{
    // The notice first, then the event: the handler must learn of the crash
    // even if what follows fails. Nothing here waits without a bound.
    if (!m_sharedData)
        return;
    m_sharedData->pushFromCrash(reinterpret_cast<const unsigned char*>(m_pidRecord.constData()), m_pidRecord.size(),
                                m_options.crashLockWaitMs);
    if (m_dataEventPath.empty() || !platform::NamedEvent::setAtPath(m_dataEventPath.c_str()))
        writeLogLine("Can not open Configuration::EventDataName");
    if (m_params.handlerPid != 0) {
        if (m_lifeCycleEventPath.empty() || !platform::NamedEvent::setAtPath(m_lifeCycleEventPath.c_str()))
            writeLogLine("Can not open life cycle event");
    }
}
