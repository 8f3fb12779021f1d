#include "protocol/xml/LogLine.h"

#include "Shared/Util/LogBase.h"

#include <atomic>

namespace {
std::atomic<LogBase*> g_sink{nullptr};
}

LogLine::LogLine(int level)
    : m_level(level)
    , m_active(g_sink.load(std::memory_order_acquire) != nullptr)
{
    if (m_active)
        m_text.reserve(128);
}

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
        *sink << cutText(std::move(m_text));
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

std::string LogLine::cutText(std::string text)
{
    if (text.size() <= MaxTextSize)
        return text;
    size_t cut = MaxTextSize;
    // Back off continuation bytes (10xxxxxx) so the cut lands on a lead byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}
