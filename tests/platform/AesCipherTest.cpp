/*
 * Checks AesCipher::runBlocks against published cipher texts in both directions, then against
 * input it has to refuse. Two helpers build the binary keys and blocks, and each case's enciphered
 * output becomes the input of its decryption.
 */
#include "platform/AesCipher.h"

#include <gtest/gtest.h>

#include <cstdio>

using platform::AesCipher;

namespace {

// Two digits make one byte, so "00ff" gives 2 bytes; an odd last digit is dropped.
std::string bytesFromHex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// Bytes 00, 01, 02 and so on: counting(16) ends in 0f, which is the standard's 128-bit example
// key.
std::string counting(size_t length)
{
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

} // namespace

// The single-block examples of the AES standard (FIPS-197, appendix C), each
// block on its own: the second block repeats the first's cipher text (ECB).
TEST(AesCipherTest, KeyLengthPicksTheVariantAndEachBlockStandsAlone)
{
    const std::string plain = bytesFromHex("00112233445566778899aabbccddeeff");
    const struct
    {
        size_t keyLength;
        const char* cipherHex;
    } cases[] = {
        {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyLength);
        const std::string key = counting(c.keyLength);
        const std::string block = bytesFromHex(c.cipherHex);
        std::string enciphered;
        // ASSERT rather than EXPECT, because the decryption below needs this output.
        ASSERT_TRUE(AesCipher::runBlocks(key, AesCipher::Encrypt, plain + plain, enciphered));
        EXPECT_EQ(enciphered, block + block);
        std::string deciphered;
        ASSERT_TRUE(AesCipher::runBlocks(key, AesCipher::Decrypt, enciphered, deciphered));
        EXPECT_EQ(deciphered, plain + plain);
    }
}

TEST(AesCipherTest, RefusesOtherKeyLengthsAndPartialBlocks)
{
    for (size_t length : {0, 1, 15, 17, 20, 31, 33, 64})
        EXPECT_FALSE(AesCipher::isKeyLengthSupported(length)) << length;
    // The marker text shows that a refused call leaves the output as it was.
    std::string output = "untouched";
    // Each refused call breaks one rule only: a 15-byte key with a whole block, then a valid key
    // with 17 or 15 bytes.
    EXPECT_FALSE(AesCipher::runBlocks(counting(15), AesCipher::Encrypt, std::string(16, 'x'), output));
    EXPECT_FALSE(AesCipher::runBlocks(counting(16), AesCipher::Encrypt, std::string(17, 'x'), output));
    EXPECT_FALSE(AesCipher::runBlocks(counting(16), AesCipher::Decrypt, std::string(15, 'x'), output));
    EXPECT_EQ(output, "untouched");
    // Empty input is zero whole blocks: it succeeds, replaces the marker and adds no padding
    // block.
    ASSERT_TRUE(AesCipher::runBlocks(counting(16), AesCipher::Encrypt, "", output));
    EXPECT_EQ(output, "");
}
