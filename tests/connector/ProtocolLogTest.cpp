#include "protocol/connector/SecretMask.h"
#include "protocol/xml/LogLine.h"

#include "support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string_view>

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

// Values are written as a std::ostream writes them, in every piece of a line.
TEST_F(ProtocolLog, WritesValuesAsAStreamDoes)
{
    const int negative = -2147483647 - 1;
    const size_t large = static_cast<size_t>(-1);
    const long long wide = -9000000000LL;
    const unsigned short small = 65535;
    int object = 0;
    const void* address = &object;
    const char* none = nullptr;
    LogLine(1) << negative << " " << large << " " << wide << " " << small << " " << address << " " << 'c' << " " << true
               << " " << 2.5 << " " << std::string_view("view") << none << "|" << 0;
    std::ostringstream expected;
    expected << negative << " " << large << " " << wide << " " << small << " " << address << " " << 'c' << " " << true
             << " " << 2.5 << " "
             << "view"
             << "|" << 0;
    ASSERT_EQ(sink.messages(), std::vector<std::string>{expected.str()});
}

// A line built from many pieces is cut exactly like one long text.
TEST_F(ProtocolLog, CutsALineOfManyPiecesLikeOneText)
{
    const std::string piece = "12345\xc3\xa9-";
    std::string whole;
    {
        LogLine line(1);
        for (int i = 0; i < 600; ++i) {
            line << piece << i;
            whole += piece + std::to_string(i);
        }
    }
    for (size_t tail : {size_t(3071), size_t(3072), size_t(3073)}) {
        LogLine(1) << whole.substr(0, tail);
    }
    const std::vector<std::string> messages = sink.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], LogLine::cutText(whole));
    EXPECT_LE(messages[0].size(), 3072u);
    EXPECT_EQ(messages[1], LogLine::cutText(whole.substr(0, 3071)));
    EXPECT_EQ(messages[2], LogLine::cutText(whole.substr(0, 3072)));
    EXPECT_EQ(messages[3], LogLine::cutText(whole.substr(0, 3073)));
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
        // Nothing secret at all: the log takes the body as it is.
        {"<DeliveredEvent><monitorCrossRefID>7</monitorCrossRefID></DeliveredEvent>",
         "<DeliveredEvent><monitorCrossRefID>7</monitorCrossRefID></DeliveredEvent>"},
        {"<presence from=\"0\" status=\"Available\"/>", "<presence from=\"0\" status=\"Available\"/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskSentSecrets(c.body), c.expected) << c.body;
        EXPECT_EQ(MaskReceivedSecrets(c.body), c.expected) << c.body;
        // Skipping the mask is safe only when masking would change nothing.
        if (!MayHoldSecrets(c.body)) {
            EXPECT_EQ(c.body, c.expected) << c.body;
        }
        if (c.body != c.expected) {
            EXPECT_TRUE(MayHoldSecrets(c.body)) << c.body;
        }
    }
    EXPECT_FALSE(MayHoldSecrets("<presence from=\"0\" status=\"Available\"/>"));
}

// An element's mask runs to the end tag that closes the element: the same
// end tag as text inside the value never ends it, and a value whose end
// cannot be told is masked to the end of the text.
TEST(SecretMask, MasksAnElementUpToTheTagThatClosesIt)
{
    const auto stars = [](size_t count) { return std::string(count, '*'); };
    const struct
    {
        std::string body;
        std::string expected;
    } cases[] = {
        {"<NewPsw><![CDATA[Cd1</NewPsw>Cd2TAIL]]></NewPsw>", "<NewPsw>" + stars(31) + "</NewPsw>"},
        {"<ev><NewPsw>a<![CDATA[</NewPsw >]]>TAIL</NewPsw><x>1</x></ev>",
         "<ev><NewPsw>" + stars(27) + "</NewPsw><x>1</x></ev>"},
        // "]]>" split over two sections, as a writer must spell it.
        {"<pwd><![CDATA[a]]]]><![CDATA[>b</pwd>TAIL]]></pwd>", "<pwd>" + stars(39) + "</pwd>"},
        {"<pwd>a<!-- </pwd> -->TAIL</pwd><user>u</user>", "<pwd>" + stars(20) + "</pwd><user>u</user>"},
        {"<pwd>a<? pi </pwd> ?>TAIL</pwd>", "<pwd>" + stars(20) + "</pwd>"},
        // Nested elements, one of the same name, one whose value holds the tag.
        {"<pwd><pwd>in</pwd>TAIL</pwd>", "<pwd>" + stars(17) + "</pwd>"},
        {"<pwd><i v=\"</pwd>\"/>TAIL</pwd>", "<pwd>" + stars(19) + "</pwd>"},
        // An end tag of another element closes nothing of the secret's.
        {"<pwd>a</b>TAIL</pwd>", "<pwd>" + stars(9) + "</pwd>"},
        // A "<" that starts no tag is text.
        {"<pwd>a<b</pwd>", "<pwd>***</pwd>"},
        // Several secrets, each with its own trap.
        {"<ChangePassword><old><![CDATA[o</old>1]]></old><new><!--</new>-->n2</new></ChangePassword>",
         "<ChangePassword><old>" + stars(20) + "</old><new>" + stars(15) + "</new></ChangePassword>"},
        {"<a><NewPsw><![CDATA[x</NewPsw>]]></NewPsw><NewPsw>y</NewPsw></a>",
         "<a><NewPsw>" + stars(22) + "</NewPsw><NewPsw>*</NewPsw></a>"},
        // The mask stops at its own end: what follows stays as it is.
        {"<pwd>x</pwd><note><![CDATA[</pwd>]]></note>", "<pwd>*</pwd><note><![CDATA[</pwd>]]></note>"},
        // Sections that never end: masked to the end, never shown.
        {"<NewPsw><![CDATA[Cd1</NewPsw>Cd2TAIL", "<NewPsw>" + stars(28)},
        {"<NewPsw><![CDATA[Cd1]]</NewPsw>TAIL", "<NewPsw>" + stars(27)},
        {"<pwd><!-- </pwd> TAIL", "<pwd>" + stars(16)},
        {"<pwd><!-- </pwd> --</pwd>TAIL", "<pwd>" + stars(24)},
        {"<pwd><? </pwd> TAIL", "<pwd>" + stars(14)},
        {"<pwd><b c=\"</pwd>TAIL", "<pwd>" + stars(16)},
        {"<pwd>TAIL</pwd", "<pwd>" + stars(9)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskReceivedSecrets(c.body), c.expected) << c.body;
        EXPECT_EQ(MaskSentSecrets(c.body), c.expected) << c.body;
        EXPECT_EQ(MaskReceivedSecrets(c.body).find("TAIL"), std::string::npos) << c.body;
    }
}
