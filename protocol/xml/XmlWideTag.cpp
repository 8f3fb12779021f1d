/*
 * Moves one index forward through the text, from '<' to '<', counting '=' within tags. A count
 * equal to its bound still passes. The caller's found is written only when the result is true.
 */
#include "protocol/xml/XmlWideTag.h"

#include <cstring>
#include <string_view>

namespace {

bool startsWith(const char* data, size_t size, size_t at, std::string_view prefix)
{
    // Needs at <= size, or the unsigned subtraction wraps; the length test keeps memcmp inside the
    // text.
    return size - at >= prefix.size() && std::memcmp(data + at, prefix.data(), prefix.size()) == 0;
}

} // namespace

bool XmlWideTag::find(const char* data, size_t size, size_t maxAttributes, size_t maxMarkup, Found& found)
{
    const std::string_view text(data, size);
    // Where the first end after from ends, or the end of the text.
    const auto past = [&text](size_t from, std::string_view end) {
        const size_t at = text.find(end, from);
        // An unclosed section gives size, which ends the outer loop with nothing found.
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    size_t markup = 0;
    size_t i = 0;
    while (i < size) {
        const void* open = std::memchr(data + i, '<', size - i);
        if (!open || ++markup > maxMarkup)
            return false;
        i = static_cast<size_t>(static_cast<const char*>(open) - data);
        if (i + 1 < size && data[i + 1] == '!') {
            // Searching after the opener keeps its own dashes from closing the comment, as in
            // "<!-->".
            if (startsWith(data, size, i, "<!--"))
                i = past(i + 4, "-->");
            else if (startsWith(data, size, i, "<![CDATA["))
                i = past(i + 9, "]]>");
            else
                return false;
            continue;
        }
        if (i + 1 < size && data[i + 1] == '?') {
            i = past(i + 2, "?>");
            continue;
        }
        // A start tag, or an end tag, which holds no '='.
        const size_t tag = i;
        size_t attributes = 0;
        ++i;
        while (i < size) {
            const char c = data[i];
            // A '<' is not consumed here, so the outer loop counts it as the next markup.
            if (c == '>' || c == '<')
                break;
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(data + i + 1, c, size - i - 1);
                if (!close)
                    return false;
                i = static_cast<size_t>(static_cast<const char*>(close) - data) + 1;
                continue;
            }
            ++i;
            // With a bound of 1, a second '=' at offset 10 gives end 11, as i has already moved
            // on.
            if (c == '=' && ++attributes > maxAttributes) {
                found = Found{tag, i};
                return true;
            }
        }
    }
    return false;
}
