/*
 * Turns text into numbers through one scanner, which yields a sign and a magnitude capped at a
 * limit. The signed templates then map that pair into their type, one clamping and the other
 * giving 0 when out of range. The unsigned reader checks the sign itself before it scans.
 */
#include "protocol/xml/NumberParse.h"

#include <limits>

namespace {

bool isBlank(char c)
{
    // The blanks that isspace() accepts in the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads blanks, sign and digits; stores the magnitude saturated at limit and
// tells whether it went past it. No digits gives magnitude 0.
struct Scanned
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

Scanned scan(const char* text, uint64_t limit)
{
    Scanned result;
    if (text == nullptr)
        return result;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    if (*p == '+' || *p == '-') {
        result.negative = (*p == '-');
        ++p;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Later digits are skipped, so the capped magnitude stays at the limit.
        if (result.overflow)
            continue;
        // Tested before multiplying, so the product cannot wrap. With limit 2147483648 and
        // 214748364 read so far, a next digit 8 passes (214748364 is the bound) but 9 overflows
        // (the bound drops to 214748363).
        if (result.magnitude > (limit - digit) / 10) {
            result.overflow = true;
            result.magnitude = limit;
        } else {
            result.magnitude = result.magnitude * 10 + digit;
        }
    }
    return result;
}

template <typename T> T signedSaturating(const char* text)
{
    // The magnitude of the minimum is one more than the maximum.
    const uint64_t maxMagnitude = static_cast<uint64_t>(std::numeric_limits<T>::max());
    const Scanned s = scan(text, maxMagnitude + 1);
    if (s.negative) {
        // Only the minimum's magnitude or an overflow gets here; returning directly avoids
        // negating a value that T cannot hold.
        if (s.magnitude > maxMagnitude)
            return std::numeric_limits<T>::min();
        return static_cast<T>(-static_cast<T>(s.magnitude));
    }
    if (s.magnitude > maxMagnitude)
        return std::numeric_limits<T>::max();
    return static_cast<T>(s.magnitude);
}

template <typename T> T signedOrZero(const char* text)
{
    const uint64_t maxMagnitude = static_cast<uint64_t>(std::numeric_limits<T>::max());
    const Scanned s = scan(text, maxMagnitude + 1);
    // Catches "-2147483649" for 32 bits, while "-2147483648" does not overflow and still gives the
    // minimum.
    if (s.overflow)
        return 0;
    if (s.negative) {
        if (s.magnitude > maxMagnitude)
            return std::numeric_limits<T>::min();
        return static_cast<T>(-static_cast<T>(s.magnitude));
    }
    // One past the maximum fits the scan limit without overflow, so it is rejected here.
    if (s.magnitude > maxMagnitude)
        return 0;
    return static_cast<T>(s.magnitude);
}

} // namespace

int32_t parseIntAtoi(const char* text)
{
    return signedSaturating<int32_t>(text);
}

int32_t parseIntAtoi(const std::string& text)
{
    return signedSaturating<int32_t>(text.c_str());
}

int64_t parseInt64Atoi(const std::string& text)
{
    return signedSaturating<int64_t>(text.c_str());
}

int64_t parseInt64OrZero(const std::string& text)
{
    return signedOrZero<int64_t>(text.c_str());
}

int32_t parseIntOrZero(const std::string& text)
{
    return signedOrZero<int32_t>(text.c_str());
}

uint64_t parseStreamUnsigned(const std::string& text, uint64_t maximum)
{
    const char* p = text.c_str();
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    // A digit must follow the sign at once: scan would otherwise accept a second sign or blanks,
    // as in "+-5".
    if (negative || *p < '0' || *p > '9')
        return 0;
    const Scanned s = scan(p, maximum);
    return s.magnitude;
}
