#include "protocol/connector/LogLine.h"
#include "protocol/connector/SecretMask.h"

#include "support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ThrowingSink : public LogBase
{
public:
    LogBase& operator<<(const std::string&) override { throw std::runtime_error("Failed to open file for writing"); }
};

class ProtocolLog : public ::testing::Test
{
protected:
    void SetUp() override { LogLine::installSink(&sink); }
    void TearDown() override { LogLine::installSink(nullptr); }
    RecordingLogSink sink;
};

} // namespace

TEST_F(ProtocolLog, HandsTextWithoutLevelToSink)
{
    LogLine(3) << "Socket error " << 104;
    ASSERT_EQ(sink.messages(), std::vector<std::string>{"Socket error 104"});
}

TEST_F(ProtocolLog, CutsLongTextAt3072Bytes)
{
    LogLine(1) << std::string(5000, 'a');
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0], std::string(3072, 'a'));
}

TEST_F(ProtocolLog, CutNeverSplitsAUtf8Sequence)
{
    // 3071 ASCII bytes then a 2-byte "é": the cut falls inside it.
    LogLine(1) << std::string(3071, 'a') << "\xc3\xa9"
               << "tail";
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0], std::string(3071, 'a'));
}

TEST(ProtocolLogWithoutSink, WritesNothing)
{
    LogLine::installSink(nullptr);
    RecordingLogSink sink;
    LogLine(1) << "lost";
    EXPECT_TRUE(sink.messages().empty());
}

TEST(ProtocolLogThrowingSink, DoesNotEndTheProgram)
{
    ThrowingSink sink;
    LogLine::installSink(&sink);
    EXPECT_NO_THROW(LogLine(1) << "still alive");
    LogLine::installSink(nullptr);
}

TEST(SecretMask, MasksSentPasswords)
{
    const struct
    {
        std::string body;
        std::string expected;
    } cases[] = {
        // A digest login: 28 base64 characters and a line feed give 29 stars.
        {"<loginRequest><pwd>2jmj7l5rSw0yVb/vlWAYkK/YBwk=\n</pwd></loginRequest>",
         "<loginRequest><pwd>*****************************</pwd></loginRequest>"},
        {"<loginRequest><pwd></pwd></loginRequest>", "<loginRequest><pwd></pwd></loginRequest>"},
        {"<loginRequest><user>u</user></loginRequest>", "<loginRequest><user>u</user></loginRequest>"},
        // Every occurrence.
        {"<loginRequest><pwd>ab</pwd><pwd>cde</pwd></loginRequest>",
         "<loginRequest><pwd>**</pwd><pwd>***</pwd></loginRequest>"},
        {"<ChangePassword><old>one</old><new>two2</new></ChangePassword>",
         "<ChangePassword><old>***</old><new>****</new></ChangePassword>"},
        {"<ValidatePassword><password>secret</password></ValidatePassword>",
         "<ValidatePassword><password>******</password></ValidatePassword>"},
        // pwd outside a login request is no password of ours.
        {"<other><pwd>x</pwd></other>", "<other><pwd>x</pwd></other>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskSentSecrets(c.body), c.expected) << c.body;
}

TEST(SecretMask, MasksReceivedLoginSecretsInEitherQuoting)
{
    const struct
    {
        std::string body;
        std::string expected;
    } cases[] = {
        {"<loginResponce softPhonePwd=\"abc\" Code=\"0\"/>", "<loginResponce softPhonePwd=\"***\" Code=\"0\"/>"},
        {"<loginResponce softPhonePwd='abcd'/>", "<loginResponce softPhonePwd='****'/>"},
        {"<loginResponce softPhonePwd = \"ab\"/>", "<loginResponce softPhonePwd = \"**\"/>"},
        {"<loginResponce softPhonePwd=\"\"/>", "<loginResponce softPhonePwd=\"\"/>"},
        {"<loginResponce screenSharingTokenString=\"tok\" softPhonePwd=\"p\"/>",
         "<loginResponce screenSharingTokenString=\"***\" softPhonePwd=\"*\"/>"},
        {"<other softPhonePwd=\"abc\"/>", "<other softPhonePwd=\"abc\"/>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskReceivedSecrets(c.body), c.expected) << c.body;
}
