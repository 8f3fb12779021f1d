#pragma once

#include <cstddef>
#include <string>

namespace platform {

// AES in ECB mode without padding (OpenSSL EVP): each 16-byte block is
// enciphered on its own. The key's length picks AES-128, -192 or -256.
class AesCipher
{
public:
    enum Direction
    {
        Encrypt,
        Decrypt
    };

    static constexpr size_t BlockSize = 16;

    // 16, 24 or 32 bytes.
    static bool isKeyLengthSupported(size_t length);
    // Runs input, a whole number of blocks, through the cipher into output;
    // false for an unsupported key, a partial block or a refusal by OpenSSL.
    static bool runBlocks(const std::string& key, Direction direction, const std::string& input, std::string& output);
};

} // namespace platform
