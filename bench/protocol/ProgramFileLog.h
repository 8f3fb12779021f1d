#pragma once

// The program's own file log (Shared/Util/Log), writing to a file in a
// temporary folder, as the protocol's sink for one benchmark run. The Log is
// made once per process (it joins the logging core for good) and its folder
// removed at exit.
#include "protocol/xml/LogLine.h"
#include "Shared/Util/Log.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace bench {

class ProgramFileLog
{
public:
    static Log& instance()
    {
        static ProgramFileLog log;
        return *log.m_log;
    }

private:
    ProgramFileLog()
    {
        std::random_device random;
        m_folder = std::filesystem::temp_directory_path() / ("quorvan-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_folder);
        m_log = std::make_unique<Log>((m_folder / "quorvan.log").wstring(), 30);
    }
    ~ProgramFileLog()
    {
        m_log.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<Log> m_log;
};

// Installs the program's file log (or no sink) for the life of a run.
class ProtocolLogFor
{
public:
    explicit ProtocolLogFor(bool withLog) { LogLine::installSink(withLog ? &ProgramFileLog::instance() : nullptr); }
    ~ProtocolLogFor() { LogLine::installSink(nullptr); }
    ProtocolLogFor(const ProtocolLogFor&) = delete;
    ProtocolLogFor& operator=(const ProtocolLogFor&) = delete;
};

} // namespace bench
