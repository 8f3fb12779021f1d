#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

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

// Both directions share one table of secret names, found whatever the root.
TEST(SecretMask, MasksEverySecretByItsNameInAnyMessage)
{
    const struct
    {
        std::string body;
        std::string expected;
    } cases[] = {
        // A digest login: 28 base64 characters and a line feed give 29 stars.
        {"<loginRequest><pwd>2jmj7l5rSw0yVb/vlWAYkK/YBwk=\n</pwd></loginRequest>",
         "<loginRequest><pwd>*****************************</pwd></loginRequest>"},
        {"<loginRequest><pwd></pwd><user>u</user></loginRequest>",
         "<loginRequest><pwd></pwd><user>u</user></loginRequest>"},
        {"<loginRequest><pwd>ab</pwd><pwd>cde</pwd></loginRequest>",
         "<loginRequest><pwd>**</pwd><pwd>***</pwd></loginRequest>"},
        {"<ChangePassword><old>one</old><new>two2</new></ChangePassword>",
         "<ChangePassword><old>***</old><new>****</new></ChangePassword>"},
        {"<ValidatePassword><password>secret</password></ValidatePassword>",
         "<ValidatePassword><password>******</password></ValidatePassword>"},
        // "old" and "new" are secrets only inside a password change.
        {"<ChatEvent><new>hello</new></ChatEvent>", "<ChatEvent><new>hello</new></ChatEvent>"},
        // Received secrets, whatever the root.
        {"<DevicePswChanged><NewPsw>dev-pass</NewPsw></DevicePswChanged>",
         "<DevicePswChanged><NewPsw>********</NewPsw></DevicePswChanged>"},
        {"<ScreenSharingTokenEvent><token_string>tok</token_string><token_counter>3</token_counter>"
         "</ScreenSharingTokenEvent>",
         "<ScreenSharingTokenEvent><token_string>***</token_string><token_counter>3</token_counter>"
         "</ScreenSharingTokenEvent>"},
        {"<VideoRoomCreatedEvent><janusIp>10.0.0.1</janusIp><janusToken>jt</janusToken></VideoRoomCreatedEvent>",
         "<VideoRoomCreatedEvent><janusIp>10.0.0.1</janusIp><janusToken>**</janusToken></VideoRoomCreatedEvent>"},
        {"<loginResponce softPhonePwd=\"abc\" screenSharingTokenString='tok' Code=\"0\"/>",
         "<loginResponce softPhonePwd=\"***\" screenSharingTokenString='***' Code=\"0\"/>"},
        {"<other softPhonePwd = \"ab\" pwd='x'/>", "<other softPhonePwd = \"**\" pwd='*'/>"},
        {"<loginResponce softPhonePwd=\"\"/>", "<loginResponce softPhonePwd=\"\"/>"},
        // However the XML spells the element: a prefix, attributes (with ">"
        // inside a value), blanks in the end tag, a CDATA section.
        {"<x:NewPsw a=\"1>2\">p1</x:NewPsw >", "<x:NewPsw a=\"1>2\">**</x:NewPsw >"},
        {"<NewPsw><![CDATA[p<2]]></NewPsw>", "<NewPsw>" + std::string(15, '*') + "</NewPsw>"},
        {"<NewPsw/><pwd/>", "<NewPsw/><pwd/>"},
        // A value without its end is masked to the end of the text.
        {"<DevicePswChanged><NewPsw>cut-off", "<DevicePswChanged><NewPsw>*******"},
        {"<loginResponce softPhonePwd=\"cut", "<loginResponce softPhonePwd=\"***"},
        // Names that only contain a secret's name are not secrets.
        {"<a NewPswHint=\"h\" xpwd=\"v\"><pwdPolicy>8</pwdPolicy></a>",
         "<a NewPswHint=\"h\" xpwd=\"v\"><pwdPolicy>8</pwdPolicy></a>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskSentSecrets(c.body), c.expected) << c.body;
        EXPECT_EQ(MaskReceivedSecrets(c.body), c.expected) << c.body;
    }
}
