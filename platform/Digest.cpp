/*
 * Hashes the input in one OpenSSL call; the result is binary and may contain zero bytes, hence the
 * explicit length.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>

namespace platform {

std::string Digest::sha1(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace platform
