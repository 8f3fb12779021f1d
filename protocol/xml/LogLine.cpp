#include "protocol/xml/LogLine.h"

#include "Shared/Util/LogBase.h"

#include <atomic>

namespace {
std::atomic<LogBase*> g_sink{nullptr};
}

LogLine::LogLine(int level)
    : m_level(level)
    , m_active(g_sink.load(std::memory_order_acquire) != nullptr)
{}

LogLine::~LogLine()
{
    if (!m_active)
        return;
    LogBase* sink = g_sink.load(std::memory_order_acquire);
    if (!sink)
        return;
    // A sink may fail (a log file that cannot be written); a destructor must
    // not let that end the program.
    try {
        *sink << m_text.take();
    } catch (...) {
    }
}

void LogLine::installSink(LogBase* sink)
{
    g_sink.store(sink, std::memory_order_release);
}

LogBase* LogLine::sink()
{
    return g_sink.load(std::memory_order_acquire);
}

std::string LogLine::cutText(const std::string& text)
{
    return LogRecordText::cut(text, MaxTextSize, LogRecordText::Cut::Silent);
}
