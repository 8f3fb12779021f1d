#pragma once

#include <string>

namespace platform {

// Message digests (OpenSSL EVP).
class Digest
{
public:
    // The 20 raw bytes of the SHA-1 digest of bytes; empty when OpenSSL fails.
    static std::string sha1(const std::string& bytes);
};

} // namespace platform
