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

// The readers that only rows still to come will call are in
// PendingRowHelpers.h.
