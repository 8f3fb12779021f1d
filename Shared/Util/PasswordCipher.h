#pragma once

#include <QString>

// The cipher of the passwords kept in the settings store. The stored format
// is fixed by passwords already saved: the UTF-8 bytes, one NUL, zero filler
// to a whole number of 16-byte blocks, each block enciphered on its own with
// AES (ECB, no IV, no chaining) and the result in standard Base64. It hides
// the passwords from a casual look; it does not protect them.
class PasswordCipher
{
public:
    // The empty text (and a log line) when the key cannot be set up.
    static QString encrypt(const QString& plainText, const QString& key);
    // Deciphers every complete block; each block counts up to its first NUL,
    // and the joined bytes are converted from UTF-8 once, so a character
    // split across two blocks comes back whole. The tolerant Base64 decoding
    // turns garbage into some text, never into a failure.
    static QString decrypt(const QString& cipherText, const QString& key);
};
