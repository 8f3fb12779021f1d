#pragma once

#include <cstddef>
#include <string>

// Documents that are small on the wire and hold very many attributes or
// elements.

// " a0=\"value\" a1=\"value\" ...": count attributes with names of their own.
inline std::string attributeList(size_t count, const std::string& value = std::string())
{
    std::string list;
    list.reserve(count * (11 + value.size()));
    for (size_t i = 0; i < count; ++i) {
        list += " a";
        list += std::to_string(i);
        list += "=\"";
        list += value;
        list += '"';
    }
    return list;
}

// " a0='' a1='' ...": single-quoted, so that the list fits in a value
// quoted with '"'.
inline std::string emptyAttributes(size_t count)
{
    std::string list;
    list.reserve(count * 11);
    for (size_t i = 0; i < count; ++i)
        list += " a" + std::to_string(i) + "=''";
    return list;
}

// "<root a0="" a1="" .../>".
inline std::string elementWithAttributes(const std::string& root, size_t count)
{
    return "<" + root + attributeList(count) + "/>";
}

// "<root><e/><e/>...</root>": count elements, the root included.
inline std::string manyElements(const std::string& root, size_t count)
{
    std::string document = "<" + root + ">";
    document.reserve(document.size() * 2 + 4 * count);
    for (size_t i = 1; i < count; ++i)
        document += "<e/>";
    return document + "</" + root + ">";
}
