/*
 * Adds up an upper estimate of dictionary bytes, switching to distinct strings once the count
 * grows large.
 */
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
    // With its NUL, "a:b" costs 4 * 2 = 8 and "a:b:c" 6 * 3 = 18.
    if (kind == Kind::Name)
        cost *= 1 + std::min<size_t>(2, static_cast<size_t>(std::count(text.begin(), text.end(), ':')));
    if (!m_seen && m_counted + cost > kByOccurrence)
        m_seen = std::make_unique<Seen>();
    if (m_seen) {
        std::set<std::string_view>& seen = kind == Kind::Name ? m_seen->names : m_seen->texts;
        if (seen.count(text) > 0)
            return m_counted <= XmlBounds::MaxDictionaryBytes;
        // The set holds views into kept; a deque does not move its elements when it grows at the
        // end.
        seen.insert(m_seen->kept.emplace_back(text));
    }
    m_counted += cost;
    return m_counted <= XmlBounds::MaxDictionaryBytes;
}
