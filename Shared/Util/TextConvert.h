#pragma once

#include <string>

// UTF-8 <-> wide text. Characters that cannot be converted become U+FFFD
// instead of stopping the caller.
namespace TextConvert {
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
} // namespace TextConvert
