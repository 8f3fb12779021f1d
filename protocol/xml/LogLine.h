#pragma once

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

class LogBase;

// One log statement of the protocol library: LogLine(1) << "text" << value;
// When the statement ends, its text (cut to 3072 bytes, at a character
// boundary) goes to the installed sink; the level stays here. With no sink
// installed nothing is formatted or written. A sink that throws is ignored.
//
// Texts and integers are appended to one string (no stream per line); other
// values are written as a std::ostream writes them. Text past the cut is not
// even copied.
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

    LogLine& operator<<(std::string_view text)
    {
        if (m_active)
            append(text);
        return *this;
    }
    LogLine& operator<<(const std::string& text) { return *this << std::string_view(text); }
    LogLine& operator<<(const char* text)
    {
        if (m_active)
            append(text ? std::string_view(text) : std::string_view());
        return *this;
    }
    LogLine& operator<<(char* text) { return *this << static_cast<const char*>(text); }

    template <typename T> LogLine& operator<<(const T& value)
    {
        if (!m_active)
            return *this;
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                      !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
                      !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>) {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, value);
            append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
        } else {
            std::ostringstream stream;
            stream << value;
            append(stream.str());
        }
        return *this;
    }

    int level() const { return m_level; }

    // The process-wide sink (not owned); null turns logging off.
    static void installSink(LogBase* sink);
    static LogBase* sink();
    // text cut to at most MaxTextSize bytes without splitting a UTF-8 sequence.
    static std::string cutText(std::string text);

private:
    // One byte past the cut is kept: cutText needs it to find the boundary.
    void append(std::string_view text)
    {
        const size_t room = MaxTextSize + 1 - (m_text.size() < MaxTextSize + 1 ? m_text.size() : MaxTextSize + 1);
        m_text.append(text.data(), text.size() < room ? text.size() : room);
    }

    int m_level;
    bool m_active;
    std::string m_text;
};
