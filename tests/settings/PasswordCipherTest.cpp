#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>

// The expected texts were made outside this code, with
//   printf '<text, NUL, zero filler>' | openssl enc -aes-256-ecb -nopad -K <key as hex> | base64
// (-aes-128-ecb for the 16-character key).

namespace {

const QString ProgramKey = QString::fromLatin1(SettingsKeys::PasswordCipherKey);

struct Vector
{
    const char* name;
    QString key;
    QString plain;
    const char* cipher;
};

class PasswordCipherVectors : public testing::TestWithParam<Vector>
{
};

} // namespace

TEST(PasswordCipherKey, IsThirtyTwoAsciiCharacters)
{
    const QByteArray key(SettingsKeys::PasswordCipherKey);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(QString::fromLatin1(key).toUtf8(), key);
}

TEST_P(PasswordCipherVectors, EnciphersAndDeciphersAsTheStoredFormat)
{
    const Vector& v = GetParam();
    EXPECT_EQ(QtUtil::Encrypt(v.plain, v.key), QString::fromLatin1(v.cipher));
    EXPECT_EQ(QtUtil::Decrypt(QString::fromLatin1(v.cipher), v.key), v.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, PasswordCipherVectors,
    testing::Values(
        // Five bytes: one block, 24 Base64 characters.
        Vector{"Ascii", ProgramKey, "hello", "dlXmfJg8OuxkqtHmIbZ+jQ=="},
        // Exactly 16 bytes: a second block that holds only the NUL.
        Vector{"WholeBlock", ProgramKey, "0123456789abcdef", "DQ5/GMkhZE7lh0iOgVVlCovLq5iuFpYmGc/fQ40tYig="},
        Vector{"TwoBlocks", ProgramKey, "0123456789abcdefghij", "DQ5/GMkhZE7lh0iOgVVlCge8tXjETJeT8rup/GCuwr8="},
        // The UTF-8 bytes of the second "ä" are bytes 15 and 16: split across blocks.
        Vector{"NonAsciiAcrossBlocks", ProgramKey, QString::fromUtf8("Pässwörd-ümläut-€uro"),
               "i+8P8eXfFyD5fqHNcwHhpjxEZ5ULcq9Gy93afbxtQng="},
        // The empty text still makes one block.
        Vector{"Empty", ProgramKey, "", "i8urmK4WliYZz99DjS1iKA=="},
        // A 16-character key sets up AES-128.
        Vector{"ShortKey", "0123456789ABCDEF", "secret", "SwSd8iEAk1bkpdcA046aLA=="}),
    [](const testing::TestParamInfo<Vector>& param) { return std::string(param.param.name); });

TEST(PasswordCipher, AnyFillerAfterTheNulReadsTheSame)
{
    // The old writer left bytes of the previous block after the NUL.
    EXPECT_EQ(QtUtil::Decrypt("DQ5/GMkhZE7lh0iOgVVlCtSNP+Z/S7w99X2dpuXRo5U=", ProgramKey), "0123456789abcdefghij");
}

TEST(PasswordCipher, OnlyCompleteBlocksAreDeciphered)
{
    QByteArray bytes = QByteArray::fromBase64("DQ5/GMkhZE7lh0iOgVVlCge8tXjETJeT8rup/GCuwr8=");
    bytes.chop(5);
    EXPECT_EQ(QtUtil::Decrypt(QString::fromLatin1(bytes.toBase64()), ProgramKey), "0123456789abcdef");
    EXPECT_EQ(QtUtil::Decrypt(QString::fromLatin1(bytes.left(15).toBase64()), ProgramKey), "");
}

TEST(PasswordCipher, GarbageGivesSomeTextWithoutFailing)
{
    AppLogRecorder log;
    for (const char* garbage : {"", "!!!!", "not base64 at all, but long enough to decode",
                                "====", "////////////////////////////////////////////"}) {
        const QString text = QtUtil::Decrypt(QString::fromLatin1(garbage), ProgramKey);
        EXPECT_LE(text.size(), 64) << garbage;
    }
    EXPECT_EQ(QtUtil::Decrypt("", ProgramKey), "");
    EXPECT_TRUE(log.messages().empty());
}

TEST(PasswordCipher, UnusableKeyGivesTheEmptyTextAndALogLine)
{
    AppLogRecorder log;
    for (const QString& key : {QString("short"), QString(), QString(33, 'k')}) {
        EXPECT_EQ(QtUtil::Encrypt("secret", key), "") << key.toStdString();
        EXPECT_EQ(QtUtil::Decrypt("dlXmfJg8OuxkqtHmIbZ+jQ==", key), "") << key.toStdString();
    }
    EXPECT_EQ(log.count("QtUtil::Encrypt; cipher key set-up failed"), 3u);
    EXPECT_EQ(log.count("QtUtil::Decrypt; cipher key set-up failed"), 3u);
}
