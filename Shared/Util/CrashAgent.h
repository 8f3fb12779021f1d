#pragma once

#include "Shared/Util/CrashReportParams.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

class MiniDumpWriter;
class SharedMemoryImpl;

namespace platform {
struct CrashContext;
}

// The program's side of the external crash handler: at start it makes sure a
// handler runs, registers with it and catches the fatal signals; at a crash
// it writes the dump and tells the handler which process died; at exit it
// takes its registration back and restores the previous signal actions.
class CrashAgent
{
public:
    // Names shared with the handler.
    static constexpr const char* SharedMemoryAgentsKey = "QuorvanSharedMemoryAgentsV3";
    static constexpr const char* SharedMemoryDataKey = "QuorvanSharedMemoryDataV3";
    static constexpr const char* StartEventName = "StartCompletedEventV3";
    static constexpr const char* DataEventName = "AgentDataEventV3";
    static constexpr const char* SilentDataEventName = "AgentSilentDataEventV3";
    static constexpr const char* LifeCycleEventName = "HandleLifeCycleEventV3";
    static constexpr const char* HandlerExecutableName = "QuorvanCrashHandler";
    static constexpr const char* HandlerLogName = "QuorvanCrashHandler.log";
    // Defined for the handler; no operation of this program uses them.
    static constexpr const char* HangEventName = "AgentHangEventV3";
    static constexpr const char* KeepAliveEnabledEventName = "AgentKeepAliveEnabledEventV3";
    static constexpr const char* KeepAliveEventName = "AgentKeepAliveEventV3";
    static constexpr const char* HangDetectName = "HangDetect";
    static constexpr const char* KeepAlivePeriodName = "KeepAlivePeriodMs";

    struct Options
    {
        // How long start-up waits for a handler it started to say it is ready.
        int startWaitMs = 7000;
        // The longest the crash path waits for a list's lock.
        int crashLockWaitMs = 500;
        // The program's log file, which the crash path appends its lines to.
        std::string logPath;
    };

    // The handler's own log file: the temporary folder and its name.
    static QString handlerLogPath();

    CrashAgent(const CrashReportParams& params, MiniDumpWriter& writer);
    CrashAgent(const CrashReportParams& params, MiniDumpWriter& writer, const Options& options);
    ~CrashAgent();
    CrashAgent(const CrashAgent&) = delete;
    CrashAgent& operator=(const CrashAgent&) = delete;

    // The agent's record as it stands (handlerPid set when it started one).
    const CrashReportParams& params() const { return m_params; }

private:
    void start(const CrashReportParams& params);
    void stop();
    void startHandlerProcess(const CrashReportParams& params);
    bool attachSharedMemory();
    void releaseSharedMemory();
    void subscribe();
    void unsubscribe();
    void refreshParams();
    void prepareCrashPath();

    // The crash path, in signal context.
    static void onCrash(const platform::CrashContext& context, void* user);
    void reportCrash();
    void writeLogLine(const char* text) const;

    Options m_options;
    CrashReportParams m_params;
    std::unique_ptr<SharedMemoryImpl> m_sharedAgents;
    std::unique_ptr<SharedMemoryImpl> m_sharedData;
    bool m_installed = false;

    // Made at start for the crash path, which allocates nothing.
    QByteArray m_pidRecord;
    std::string m_dataEventPath;
    std::string m_lifeCycleEventPath;
    int m_logFd = -1;
};
