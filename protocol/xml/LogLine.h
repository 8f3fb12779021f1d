#pragma once

#include "Shared/Util/LogRecordText.h"

#include <string>

class LogBase;

// One log statement of the protocol library: LogLine(1) << "text" << value;
// When the statement ends, its text (cut to 3072 bytes, at a character
// boundary) goes to the installed sink; the level stays here. With no sink
// installed nothing is formatted or written. A sink that throws is ignored.
//
// The text is gathered as every log record is (LogRecordText): text past the
// cut is not even copied.
class LogLine
{
public:
    static constexpr size_t MaxTextSize = 3072;

    explicit LogLine(int level);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // True when a sink will receive this line: callers test it before they
    // build costly text (a masked copy of a frame).
    explicit operator bool() const { return m_active; }

    template <typename T> LogLine& operator<<(const T& value)
    {
        if (m_active)
            m_text << value;
        return *this;
    }

    int level() const { return m_level; }

    // The process-wide sink (not owned); null turns logging off.
    static void installSink(LogBase* sink);
    static LogBase* sink();
    // text cut to at most MaxTextSize bytes without splitting a UTF-8 sequence.
    static std::string cutText(const std::string& text);

private:
    int m_level;
    bool m_active;
    LogRecordText m_text{MaxTextSize, LogRecordText::Cut::Silent};
};
