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

// atoll for values in range; INT64_MIN/INT64_MAX outside it.
int64_t parseInt64Atoi(const std::string& text);

// Unsigned reading: a negative number gives 0, a number above UINT32_MAX
// gives UINT32_MAX.
uint32_t parseUint32Atoi(const std::string& text);

// strtoll in base 10 where a value out of range gives 0 instead of a bound
// (the reading of XmlContent::toInt64).
int64_t parseInt64OrZero(const std::string& text);

// strtol into 32 bits where a value out of range gives 0.
int32_t parseIntOrZero(const std::string& text);
