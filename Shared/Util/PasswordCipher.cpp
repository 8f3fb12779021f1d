#include "Shared/Util/PasswordCipher.h"

#include "Shared/Util/AppLogPlace.h"

#include "platform/AesCipher.h"

#include <QByteArray>

#include <string>

namespace {

constexpr int BlockSize = static_cast<int>(platform::AesCipher::BlockSize);

// The key length in bits is the key's length in characters times 8, and the
// key bytes are its UTF-8 bytes; only 128, 192 and 256 bits set up a key.
bool keyFor(const QString& key, std::string& keyBytes)
{
    if (!platform::AesCipher::isKeyLengthSupported(static_cast<size_t>(key.length())))
        return false;
    // UTF-8 never has fewer bytes than the text has UTF-16 units.
    keyBytes = key.toUtf8().left(key.length()).toStdString();
    return true;
}

bool runBlocks(const std::string& keyBytes, platform::AesCipher::Direction direction, const QByteArray& in,
               QByteArray& out)
{
    std::string result;
    if (!platform::AesCipher::runBlocks(keyBytes, direction, in.toStdString(), result))
        return false;
    out = QByteArray(result.data(), static_cast<int>(result.size()));
    return true;
}

} // namespace

QString PasswordCipher::encrypt(const QString& plainText, const QString& key)
{
    std::string keyBytes;
    if (!keyFor(key, keyBytes)) {
        APP_LOG_AT("QtUtil::Encrypt") << "cipher key set-up failed, key length=" << key.length();
        return {};
    }
    QByteArray plain = plainText.toUtf8();
    // One NUL ends the text, zeros fill the last block: a text of a whole
    // number of blocks gets one block more.
    const int blocks = plain.size() / BlockSize + 1;
    plain.append(QByteArray(blocks * BlockSize - plain.size(), '\0'));
    QByteArray cipherBytes;
    if (!runBlocks(keyBytes, platform::AesCipher::Encrypt, plain, cipherBytes)) {
        APP_LOG_AT("QtUtil::Encrypt") << "cipher failed";
        return {};
    }
    return QString::fromLatin1(cipherBytes.toBase64());
}

QString PasswordCipher::decrypt(const QString& cipherText, const QString& key)
{
    std::string keyBytes;
    if (!keyFor(key, keyBytes)) {
        APP_LOG_AT("QtUtil::Decrypt") << "cipher key set-up failed, key length=" << key.length();
        return {};
    }
    QByteArray cipherBytes = QByteArray::fromBase64(cipherText.toLatin1());
    // A trailing piece shorter than a block is not deciphered.
    cipherBytes.truncate(cipherBytes.size() - cipherBytes.size() % BlockSize);
    if (cipherBytes.isEmpty())
        return {};
    QByteArray plain;
    if (!runBlocks(keyBytes, platform::AesCipher::Decrypt, cipherBytes, plain)) {
        APP_LOG_AT("QtUtil::Decrypt") << "cipher failed";
        return {};
    }
    QByteArray text;
    for (int offset = 0; offset + BlockSize <= plain.size(); offset += BlockSize) {
        const QByteArray block = plain.mid(offset, BlockSize);
        const int nul = block.indexOf('\0');
        text.append(nul < 0 ? block : block.left(nul));
    }
    return QString::fromUtf8(text);
}
