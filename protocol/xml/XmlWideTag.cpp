#include "protocol/xml/XmlWideTag.h"

#include <cstring>
#include <string_view>

namespace {

bool startsWith(const char* data, size_t size, size_t at, std::string_view prefix)
{
    return size - at >= prefix.size() && std::memcmp(data + at, prefix.data(), prefix.size()) == 0;
}

} // namespace

XmlWideTag::XmlWideTag(const char* data, size_t size, size_t maxAttributes)
    : m_data(data)
    , m_size(size)
    , m_max(maxAttributes)
{}

bool XmlWideTag::readTo(size_t until)
{
    const std::string_view text(m_data, m_size);
    // Past what the pass follows: nothing more is read.
    const auto stop = [this] {
        m_at = m_size;
        return false;
    };
    const auto skipPast = [&](size_t from, std::string_view end) {
        const size_t found = text.find(end, from);
        m_at = found == std::string_view::npos ? m_size : found + end.size();
    };
    while (m_at < m_size) {
        const void* open = std::memchr(m_data + m_at, '<', m_size - m_at);
        if (!open)
            return stop();
        m_at = static_cast<size_t>(static_cast<const char*>(open) - m_data);
        if (m_at >= until)
            return false;
        if (m_at + 1 < m_size && m_data[m_at + 1] == '!') {
            if (startsWith(m_data, m_size, m_at, "<!--"))
                skipPast(m_at + 4, "-->");
            else if (startsWith(m_data, m_size, m_at, "<![CDATA["))
                skipPast(m_at + 9, "]]>");
            else
                return stop();
            continue;
        }
        if (m_at + 1 < m_size && m_data[m_at + 1] == '?') {
            skipPast(m_at + 2, "?>");
            continue;
        }
        // A start tag, or an end tag, which holds no '='.
        const size_t tag = m_at;
        size_t attributes = 0;
        size_t i = m_at + 1;
        while (i < m_size) {
            const char c = m_data[i];
            if (c == '>' || c == '<')
                break;
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(m_data + i + 1, c, m_size - i - 1);
                if (!close)
                    return stop();
                i = static_cast<size_t>(static_cast<const char*>(close) - m_data) + 1;
                continue;
            }
            ++i;
            if (c == '=' && ++attributes > m_max) {
                m_tag = tag;
                m_tagEnd = i;
                return true;
            }
        }
        m_at = i;
    }
    return false;
}
