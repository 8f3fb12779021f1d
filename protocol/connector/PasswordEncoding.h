#pragma once

#include <cstddef>
#include <string>

// Standard base64 with "=" padding and a line feed after every 64 characters
// and at the end (the output of OpenSSL's base64 filter); the server expects
// these line feeds. Empty input gives the empty text.
std::string base64Encode(const unsigned char* bytes, size_t length);

// base64Encode of the SHA-1 digest of the UTF-8 form of text: 28 characters
// and a line feed.
std::string sha1Base64(const std::wstring& text);
