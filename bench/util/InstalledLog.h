#pragma once

// The program's own file log in a temporary folder while a benchmark runs,
// or no log at all: then records go nowhere, where the logging library would
// otherwise print them on standard output, in the midst of the results. The
// folder goes when the benchmark ends.
#include "Shared/Util/Log.h"

#include <boost/log/core.hpp>

#include <QTemporaryDir>

#include <memory>

class InstalledLog
{
public:
    explicit InstalledLog(bool installed)
    {
        m_wasEnabled = boost::log::core::get()->get_logging_enabled();
        boost::log::core::get()->set_logging_enabled(installed);
        if (!installed)
            return;
        m_dir = std::make_unique<QTemporaryDir>();
        m_log = std::make_unique<Log>(m_dir->filePath("bench.log").toStdWString(), Log::Options());
    }

    ~InstalledLog()
    {
        if (m_log) {
            m_log.reset();
            boost::log::core::get()->remove_all_sinks();
        }
        boost::log::core::get()->set_logging_enabled(m_wasEnabled);
    }

    InstalledLog(const InstalledLog&) = delete;
    InstalledLog& operator=(const InstalledLog&) = delete;

private:
    bool m_wasEnabled = true;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Log> m_log;
};
