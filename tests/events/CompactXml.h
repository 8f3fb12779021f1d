#pragma once

#include <string>

// The same document as the server sends it on one line: whitespace between
// tags removed.
inline std::string compactXml(const std::string& pretty)
{
    std::string out;
    out.reserve(pretty.size());
    size_t i = 0;
    while (i < pretty.size()) {
        if (pretty[i] == '>') {
            out += '>';
            size_t next = i + 1;
            while (next < pretty.size() &&
                   (pretty[next] == ' ' || pretty[next] == '\n' || pretty[next] == '\t' || pretty[next] == '\r')) {
                ++next;
            }
            if (next < pretty.size() && pretty[next] == '<') {
                i = next;
                continue;
            }
            ++i;
            continue;
        }
        out += pretty[i++];
    }
    return out;
}
