#pragma once

#include <cstdint>
#include <string>

// The one place where numbers sent by the server (or typed by the user) are
// read. Every reader follows atoi's prefix rules: leading blanks, an optional
// sign, then the leading digits; no digits gives 0. Out-of-range text never
// wraps: it saturates at the type's bounds, or gives 0 where the name says so.

// atoi for values in range; INT32_MIN/INT32_MAX outside it.
int32_t parseIntAtoi(const char* text);
int32_t parseIntAtoi(const std::string& text);

// strtoll in base 10; 0 when the text is out of range (XmlContent::toInt64).
int64_t parseInt64OrZero(const std::string& text);
// strtol into 32 bits; 0 when the text is out of the int32 range.
int32_t parseIntOrZero(const std::string& text);
