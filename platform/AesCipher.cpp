/*
 * Runs whole blocks through OpenSSL's AES in one pass, with the key's length choosing the cipher
 * and the direction choosing encryption or decryption. The result is built in a local string and
 * handed over only at the end, so a failure leaves the caller's output as it was.
 */
#include "platform/AesCipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace platform {

namespace {

const EVP_CIPHER* cipherForKeyLength(size_t length)
{
    switch (length) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    case 32:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

} // namespace

bool AesCipher::isKeyLengthSupported(size_t length)
{
    return length == 16 || length == 24 || length == 32;
}

bool AesCipher::runBlocks(const std::string& key, Direction direction, const std::string& input, std::string& output)
{
    const EVP_CIPHER* cipher = cipherForKeyLength(key.size());
    // EVP_CipherUpdate takes its length as an int, so larger inputs are refused before the cast
    // below could overflow.
    if (!cipher || input.size() % BlockSize != 0 || input.size() > INT_MAX - BlockSize)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, nullptr, direction == Encrypt ? 1 : 0) != 1)
        return false;
    // With padding left on, encrypting 16 bytes would give 32, and decrypting would check and
    // strip padding that was never added.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string result(input.size() + BlockSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(&result[0]);
    int written = 0;
    if (!input.empty() &&
        EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return false;
    int tail = 0;
    if (EVP_CipherFinal_ex(context.get(), out + written, &tail) != 1)
        return false;
    // Drops the spare block: 32 bytes of input get a 48-byte buffer, of which 32 remain.
    result.resize(static_cast<size_t>(written + tail));
    output.swap(result);
    return true;
}

} // namespace platform
