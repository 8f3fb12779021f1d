#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// The text of one log record, gathered piece by piece and kept to a bound, so
// that a hostile value (a caller name of megabytes) can neither fill the log
// nor, through rotation, push older lines out of it. What lies past the bound
// is counted, not copied. The cut never splits a UTF-8 sequence; a marked cut
// ends the text with "… [N bytes cut]", N the bytes left out.
//
// Texts and integers are appended as they are; other values as a std::ostream
// writes them. Every record of both logs is built by one of these.
class LogRecordText
{
public:
    // The bound of every record of the log file.
    static constexpr size_t MaxBytes = 64 * 1024;

    enum class Cut
    {
        Marked,
        // Only the bound; the protocol's own lines are cut this way.
        Silent
    };

    explicit LogRecordText(size_t maxBytes = MaxBytes, Cut kind = Cut::Marked)
        : m_maxBytes(maxBytes)
        , m_kind(kind)
    {}

    LogRecordText& operator<<(std::string_view text)
    {
        append(text);
        return *this;
    }
    LogRecordText& operator<<(const std::string& text) { return *this << std::string_view(text); }
    LogRecordText& operator<<(const char* text)
    {
        return *this << (text ? std::string_view(text) : std::string_view());
    }
    LogRecordText& operator<<(char* text) { return *this << static_cast<const char*>(text); }

    template <typename T> LogRecordText& operator<<(const T& value)
    {
        using Value = std::decay_t<T>;
        // A stream writes a wide text's address, not its characters.
        static_assert(!std::is_same_v<Value, const wchar_t*> && !std::is_same_v<Value, wchar_t*> &&
                          !std::is_same_v<Value, std::wstring> && !std::is_same_v<Value, std::wstring_view>,
                      "convert wide text to UTF-8 before logging it");
        if constexpr (std::is_integral_v<Value> && !std::is_same_v<Value, bool> && !std::is_same_v<Value, char> &&
                      !std::is_same_v<Value, signed char> && !std::is_same_v<Value, unsigned char> &&
                      !std::is_same_v<Value, wchar_t> && !std::is_same_v<Value, char16_t> &&
                      !std::is_same_v<Value, char32_t>) {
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

    // Bytes appended so far, kept or not.
    size_t size() const { return m_size; }

    // The record's text, cut when it outgrew the bound; leaves this empty.
    std::string take()
    {
        std::string text;
        text.swap(m_text);
        const size_t total = m_size;
        m_size = 0;
        if (total <= m_maxBytes)
            return text;
        // text holds one byte past the bound.
        const size_t keep = characterCut(text, m_maxBytes);
        text.resize(keep);
        if (m_kind == Cut::Marked) {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, total - keep);
            text += "\xe2\x80\xa6 ["; // "…"
            text.append(digits, static_cast<size_t>(result.ptr - digits));
            text += " bytes cut]";
        }
        return text;
    }

    // text as one record of this bound and kind makes it.
    static std::string cut(std::string_view text, size_t maxBytes = MaxBytes, Cut kind = Cut::Marked)
    {
        LogRecordText record(maxBytes, kind);
        record << text;
        return record.take();
    }

    // Where to cut text (longer than bound) at or below bound without
    // splitting a UTF-8 character: a continuation byte (10xxxxxx) at the bound
    // means a character straddles it, so the cut moves back to its lead byte.
    // A UTF-8 sequence is at most four bytes; a longer run is not UTF-8, and
    // the bound is as good a cut as any.
    static size_t characterCut(std::string_view text, size_t bound)
    {
        for (size_t back = 0; back <= 3 && back <= bound; ++back) {
            if (!isContinuation(text[bound - back]))
                return bound - back;
        }
        return bound;
    }

private:
    static bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

    void append(std::string_view text)
    {
        m_size += text.size();
        const size_t keep = m_maxBytes + 1;
        if (m_text.size() < keep)
            m_text.append(text.data(), std::min(text.size(), keep - m_text.size()));
    }

    size_t m_maxBytes;
    Cut m_kind;
    size_t m_size = 0;
    // At most one byte past the bound, which tells where a character ends.
    std::string m_text;
};
