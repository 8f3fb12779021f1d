#include "protocol/xml/XmlWideTag.h"

#include <cstring>
#include <string_view>

namespace {

// Where needle starts at or after from, or size.
size_t findFrom(std::string_view text, size_t from, std::string_view needle)
{
    const size_t at = text.find(needle, from);
    return at == std::string_view::npos ? text.size() : at;
}

} // namespace

bool XmlWideTag::find(const char* data, size_t size, size_t maxAttributes, Found& found)
{
    const std::string_view text(data, size);
    size_t i = 0;
    while (i < size) {
        const void* open = std::memchr(data + i, '<', size - i);
        if (!open)
            return false;
        i = static_cast<size_t>(static_cast<const char*>(open) - data);
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = findFrom(text, i + 4, "-->") + 3;
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            i = findFrom(text, i + 9, "]]>") + 3;
            continue;
        }
        if (rest.substr(0, 2) == "<!")
            return false;
        if (rest.substr(0, 2) == "<?") {
            i = findFrom(text, i + 2, "?>") + 2;
            continue;
        }
        // A start tag, or an end tag, which holds no '='.
        const size_t tag = i;
        size_t attributes = 0;
        ++i;
        while (i < size) {
            const char c = data[i];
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
            if (c == '=' && ++attributes > maxAttributes) {
                found = Found{tag, i};
                return true;
            }
        }
    }
    return false;
}
