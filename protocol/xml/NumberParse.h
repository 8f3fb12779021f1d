#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

// The one place where numbers sent by the server (or typed by the user) are
// read. Every reader follows atoi's prefix rules: leading blanks, an optional
// sign, then the leading digits; no digits gives 0. Out-of-range text never
// wraps: it saturates at the type's bounds, or gives 0 where the name says so.

// atoi for values in range; INT32_MIN/INT32_MAX outside it.
int32_t parseIntAtoi(const char* text);
int32_t parseIntAtoi(const std::string& text);
// The same rules into 64 bits; INT64_MIN/INT64_MAX outside the range.
int64_t parseInt64Atoi(const std::string& text);

// strtoll in base 10; 0 when the text is out of range (XmlContent::toInt64).
int64_t parseInt64OrZero(const std::string& text);
// strtol into 32 bits; 0 when the text is out of the int32 range.
int32_t parseIntOrZero(const std::string& text);

// A number read the way an input stream reads an unsigned value: leading
// blanks, an optional '+', then decimal digits; anything after them is
// ignored. Empty or non-numeric text gives 0. Out of range saturates: past
// the maximum gives the maximum, a negative number ("-1") gives 0 (a stream
// would wrap it to the maximum).
uint64_t parseStreamUnsigned(const std::string& text, uint64_t maximum);
template <typename T> T parseStreamUnsigned(const std::string& text)
{
    static_assert(std::is_unsigned<T>::value, "an unsigned target");
    return static_cast<T>(parseStreamUnsigned(text, std::numeric_limits<T>::max()));
}
