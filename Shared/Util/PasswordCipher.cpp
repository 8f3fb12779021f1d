#include "Shared/Util/PasswordCipher.h"

#include "Shared/Util/AppLogger.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int BlockSize = 16;

// The key length in bits is the key's length in characters times 8, and the
// key bytes are its UTF-8 bytes; only 128, 192 and 256 bits set up a key.
const EVP_CIPHER* cipherFor(const QString& key, QByteArray& keyBytes)
{
    const EVP_CIPHER* cipher = nullptr;
    switch (key.length() * 8) {
    case 128:
        cipher = EVP_aes_128_ecb();
        break;
    case 192:
        cipher = EVP_aes_192_ecb();
        break;
    case 256:
        cipher = EVP_aes_256_ecb();
        break;
    default:
        return nullptr;
    }
    // UTF-8 never has fewer bytes than the text has UTF-16 units.
    keyBytes = key.toUtf8().left(key.length());
    return cipher;
}

// Runs whole blocks through the cipher; false when OpenSSL refuses.
bool runBlocks(const EVP_CIPHER* cipher, const QByteArray& keyBytes, bool encrypt, const QByteArray& in,
               QByteArray& out)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                           &EVP_CIPHER_CTX_free);
    if (!context)
        return false;
    const auto* key = reinterpret_cast<const unsigned char*>(keyBytes.constData());
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    out.resize(in.size() + BlockSize);
    int written = 0;
    if (in.size() > 0 &&
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(in.constData()), in.size()) != 1)
        return false;
    int tail = 0;
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail) != 1)
        return false;
    out.resize(written + tail);
    return true;
}

} // namespace

QString PasswordCipher::encrypt(const QString& plainText, const QString& key)
{
    QByteArray keyBytes;
    const EVP_CIPHER* cipher = cipherFor(key, keyBytes);
    if (!cipher) {
        APP_LOG << "QtUtil::Encrypt" << "; " << "cipher key set-up failed, key length=" << key.length();
        return {};
    }
    QByteArray plain = plainText.toUtf8();
    // One NUL ends the text, zeros fill the last block: a text of a whole
    // number of blocks gets one block more.
    const int blocks = plain.size() / BlockSize + 1;
    plain.append(QByteArray(blocks * BlockSize - plain.size(), '\0'));
    QByteArray cipherBytes;
    if (!runBlocks(cipher, keyBytes, true, plain, cipherBytes)) {
        APP_LOG << "QtUtil::Encrypt" << "; " << "cipher failed";
        return {};
    }
    return QString::fromLatin1(cipherBytes.toBase64());
}

QString PasswordCipher::decrypt(const QString& cipherText, const QString& key)
{
    QByteArray keyBytes;
    const EVP_CIPHER* cipher = cipherFor(key, keyBytes);
    if (!cipher) {
        APP_LOG << "QtUtil::Decrypt" << "; " << "cipher key set-up failed, key length=" << key.length();
        return {};
    }
    QByteArray cipherBytes = QByteArray::fromBase64(cipherText.toLatin1());
    // A trailing piece shorter than a block is not deciphered.
    cipherBytes.truncate(cipherBytes.size() - cipherBytes.size() % BlockSize);
    if (cipherBytes.isEmpty())
        return {};
    QByteArray plain;
    if (!runBlocks(cipher, keyBytes, false, cipherBytes, plain)) {
        APP_LOG << "QtUtil::Decrypt" << "; " << "cipher failed";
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
