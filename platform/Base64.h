#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Base64 as OpenSSL's base64 filter writes it.
class Base64
{
public:
    // Standard alphabet with "=" padding, a line feed after every 64
    // characters and one at the end. Empty input, or a failure, gives the
    // empty text.
    static std::string encodeLines(const unsigned char* bytes, size_t length);
};

} // namespace platform
