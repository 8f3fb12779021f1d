#include "protocol/xml/XmlDictionaryBudget.h"

#include "protocol/xml/XmlBounds.h"

#include <algorithm>

namespace {

// Counted by occurrence up to here; past it, each distinct string once.
constexpr size_t kByOccurrence = 1000000;

} // namespace

bool XmlDictionaryBudget::add(Kind kind, std::string_view text)
{
    size_t cost = text.size() + 1;
    if (kind == Kind::Name)
        cost *= 1 + std::min<size_t>(2, static_cast<size_t>(std::count(text.begin(), text.end(), ':')));
    if (!m_seen && m_counted + cost > kByOccurrence)
        m_seen = std::make_unique<std::unordered_set<std::string>>();
    if (m_seen) {
        std::string key;
        key.reserve(text.size() + 1);
        key += kind == Kind::Name ? 'n' : 't';
        key.append(text);
        if (!m_seen->insert(std::move(key)).second)
            return m_counted <= XmlBounds::MaxDictionaryBytes;
    }
    m_counted += cost;
    return m_counted <= XmlBounds::MaxDictionaryBytes;
}
