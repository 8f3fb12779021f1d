#pragma once

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// The server's words and their numbers, for ProtocolEnumerations.
namespace WordTable {

struct Word
{
    const char* text;
    int32_t value;
};

// Words are tested in table order; the first equal one gives the value.
template <size_t N> inline boost::optional<int32_t> lookup(const Word (&table)[N], const std::string& text)
{
    for (const Word& word : table) {
        if (text == word.text) {
            return word.value;
        }
    }
    return boost::none;
}

template <size_t N> inline int32_t lookupOr(const Word (&table)[N], const std::string& text, int32_t fallback)
{
    return lookup(table, text).value_or(fallback);
}

// The user-status and client-kind bit words: read as masks by the presence
// event, named bit by bit by the pending rows.
inline constexpr const Word kUserStatusWords[] = {
    {"USER_ACCEPTS_IM", 0x1},
    {"USER_ACCEPTS_BIN_IM", 0x2},
    {"USER_ACCEPTS_ORVAVIDEO", 0x4},
    {"USER_USING_ORVAVIDEO", 0x8},
    {"USER_HAS_ANSWERED_CALL", 0x10},
    {"USER_HAS_RINGING_CALL", 0x20},
    {"USER_HOLDING_CALL", 0x40},
    {"USER_ACCEPTS_WEBCHAT", 0x80},
    {"USER_IN_CHAT", 0x100},
    {"USER_IN_CHAT_NO_MORE_LINES", 0x200},
    {"USER_ON_CALL_NO_MORE_LINES", 0x400},
    {"USER_CURRENT_NODE_DISCONNECTED", 0x800},
    {"USER_FAILOVER_LOGIN", 0x1000},
    {"USER_FAILOVER_CALLS", 0x2000},
    {"USER_SWITCHING_VELKNODE", 0x4000},
    {"USER_ACCEPTS_SCREEN_SHARING", 0x8000},
    {"USER_HAS_SCREEN_SHARING", 0x10000},
    {"USER_ACCEPTS_VIDEO", 0x20000},
    {"USER_ACCEPTS_VIDEOCONFERENCE", 0x40000},
    {"USER_ACCEPTS_HTTP_FT", 0x80000},
};

inline constexpr const Word kClientKinds[] = {
    {"plovik", 0x1}, {"mobile", 0x2}, {"desktop", 0x4}, {"crm", 0x8}, {"phone", 0x10}, {"orva", 0x20}, {"dravel", 0x40},
};

template <size_t N> inline std::string nameOfBit(const Word (&table)[N], int32_t bit)
{
    for (const Word& word : table) {
        if (word.value == bit) {
            return word.text;
        }
    }
    return std::string();
}

} // namespace WordTable
