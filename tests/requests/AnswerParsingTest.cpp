// Success and failure paths of every answer reader, and what the caller then
// gets from the second reader, ErrorMessage.
#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/ErrorMessage.h"
#include "protocol/connector/GetAddressBookRequest.h"
#include "protocol/connector/GetAgentStateRequest.h"
#include "protocol/connector/LoginRequest.h"
#include "protocol/connector/MakeCallRequest.h"
#include "protocol/connector/MonitorStartRequest.h"
#include "protocol/connector/SetStatusRequest.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Has no root element, so a reader that looks for its own root finds nothing. LoginRequest returns
// false for it, while ErrorMessage, SetStatusRequest and GetAddressBookRequest return true.
const char* const kNotXml = "This is not <xml";
// The reverse case: well-formed, refused by the readers that want their own root, and accepted by
// ErrorMessage, which takes invalidDeviceID as the text.
const char* const kErrorAnswer = "<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>";

// The text comes from privateErrorCode if that has content, otherwise from operation. With E42 and
// op both present the result is E42; with an empty privateErrorCode it is op.
TEST(ErrorMessageParse, ReadsPrivateCodeThenOperation)
{
    struct Case
    {
        const char* xml;
        bool accepted;
        const char* text;
    } cases[] = {
        {"<CSTAErrorCode><privateErrorCode>E42</privateErrorCode><operation>op</operation></CSTAErrorCode>", true,
         "E42"},
        {"<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>", true, "invalidDeviceID"},
        {"<CSTAErrorCode><privateErrorCode/><operation>op</operation></CSTAErrorCode>", true, "op"},
        // Other error categories are not read by this reader.
        {"<CSTAErrorCode><security>invalidCsta</security></CSTAErrorCode>", false, ""},
        {"<Other/>", false, ""},
        // Text that is no XML is an error answer with an empty text.
        {kNotXml, true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ErrorMessage reader;
        // The answer is an error before anything is parsed and stays one when parseResponse
        // returns false, so a caller never sees a success from this reader.
        ASSERT_TRUE(reader.getResponse()->isError);
        EXPECT_EQ(reader.parseResponse(c.xml), c.accepted);
        EXPECT_EQ(reader.getResponse()->errorText, c.text);
        EXPECT_TRUE(reader.getResponse()->isError);
    }
}

TEST(AnswerModel, InitialValuesAndOwnership)
{
    // A plain answer starts as a success, unlike the one inside ErrorMessage, so a reader has to
    // set isError itself to report a refusal.
    CSTAGeneralResponse answer;
    EXPECT_FALSE(answer.isError);
    EXPECT_EQ(answer.invokeId, -1);
    EXPECT_TRUE(answer.valid);
    EXPECT_TRUE(answer.errorText.empty());

    _AsyncResponseParams params;
    EXPECT_EQ(params.code, 0);
    EXPECT_EQ(params.response, nullptr);

    // Each request owns an answer of its own class (freed once, under ASan).
    EXPECT_NE(LoginRequest().getLoginResponse(), nullptr);
    // The temporary request lives to the end of the statement. Its answer goes with it, so the
    // pointer is compared here and not kept.
    EXPECT_NE(MonitorStartRequest().getMonitorStartResponse(), nullptr);
    // Every argument is null, so this line and the next two also require that a request can be
    // built without its texts.
    EXPECT_NE(MakeCallRequest(nullptr, nullptr, nullptr, nullptr, nullptr).getMakeCallResponse(), nullptr);
    EXPECT_NE(GetAgentStateRequest(nullptr, nullptr).getAgentStateResponse(), nullptr);
    EXPECT_NE(AssignDeviceRequest(nullptr, nullptr, nullptr).getResponse(), nullptr);
    // 8888 is the port before an answer is read. A success answer without the attribute replaces
    // it with 0, as SparseSuccessAnswers expects.
    EXPECT_EQ(LoginRequest().getLoginResponse()->screenSharingServerPort, 8888);

    MonitorStartRequest monitor;
    EXPECT_EQ(monitor.toXml(), "");
    SetStatusRequest status(L"Available", false);
    // Text that is not XML is accepted here, so true from this reader does not prove a well-formed
    // answer.
    EXPECT_TRUE(status.parseResponse(kNotXml));
}

// The book comes as event pages: the request sends nothing of its own and
// takes any answer, an error answer included, as its plain answer.
TEST(AddressBookRequest, WritesTheEmptyTextAndTakesEveryAnswer)
{
    GetAddressBookRequest book;
    EXPECT_EQ(book.toXml(), "");
    // One request reads all four answers in turn, so anything an earlier answer left behind would
    // show in the checks of a later one.
    for (const char* answer : {"", kNotXml, kErrorAnswer, "<ablist size=\"1\" index=\"0\"/>"}) {
        SCOPED_TRACE(answer);
        EXPECT_TRUE(book.parseResponse(answer));
        const CSTAGeneralResponse* response = book.getResponse();
        ASSERT_NE(response, nullptr);
        EXPECT_FALSE(response->isError);
        EXPECT_TRUE(response->errorText.empty());
        EXPECT_EQ(response->invokeId, -1);
    }
    // Called through the base class, as code that handles requests in general would. With a
    // polymorphic answer class typeid gives the type of the object itself, so a derived answer
    // would fail the comparison.
    const Request& asRequest = book;
    EXPECT_EQ(typeid(*asRequest.getResponse()), typeid(CSTAGeneralResponse));
}

TEST(LoginAnswer, SuccessReadsEveryField)
{
    LoginRequest reader;
    ASSERT_TRUE(reader.parseResponse(fixtureFile("requests/login_success.xml")));
    // Refers to the answer that reader owns, so it is valid only while reader lives.
    const LoginResponse& a = *reader.getLoginResponse();
    EXPECT_FALSE(a.isError);
    EXPECT_EQ(a.code, 0);
    // C3 BC is the u with umlaut in UTF-8. The hex escape ends at the r, which is no hex digit, so
    // the literal needs no split.
    EXPECT_EQ(a.resultText, "Willkommen, J\xc3\xbcrgen");
    EXPECT_EQ(a.ext, "201");
    EXPECT_EQ(a.apiVersion, 19);
    EXPECT_TRUE(a.apiVersionPresent);
    EXPECT_EQ(a.sn, "SN-4711");
    EXPECT_EQ(a.userId, "u7");
    // XML does not allow a bare ampersand in a value, so this expects the decoded character.
    EXPECT_EQ(a.softPhonePwd, "sp&1");
    EXPECT_EQ(a.proto, "tls");
    EXPECT_EQ(a.velkPort, 5061);
    EXPECT_EQ(a.wwwUuid, "w-1");
    EXPECT_EQ(a.maxFileSizeMb, 50); // apiversion 19 reads maxFTFileSizeMb
    EXPECT_TRUE(a.smsCapable);      // "sms" inside a longer word
    EXPECT_TRUE(a.canMonitor);
    EXPECT_EQ(a.screenSharingServerUrl, "ss.example.net");
    // Differs from the initial 8888, which proves the attribute was read.
    EXPECT_EQ(a.screenSharingServerPort, 9999);
    EXPECT_EQ(a.screenSharingTokenString, "tok");
    EXPECT_EQ(a.screenSharingTokenCounter, 3);
}

TEST(LoginAnswer, SparseSuccessAnswers)
{
    LoginRequest older;
    ASSERT_TRUE(older.parseResponse("<loginResponce apiversion=\"18\" maxFTFileSizeMb=\"50\" maxMsgFileSizeMb=\"5\""
                                    " canMonitor=\"True\" velkport=\"99999999999\">OK</loginResponce>"));
    const LoginResponse& a = *older.getLoginResponse();
    // The answer carries both sizes, 50 and 5. Version 18 takes maxMsgFileSizeMb, where version 19
    // takes maxFTFileSizeMb.
    EXPECT_EQ(a.maxFileSizeMb, 5);
    // The comparison is case-sensitive: True with a capital T reads as false.
    EXPECT_FALSE(a.canMonitor);
    EXPECT_FALSE(a.smsCapable);
    EXPECT_EQ(a.screenSharingServerPort, 0); // absent: atoi of nothing
    EXPECT_EQ(a.velkPort, INT32_MAX);        // saturated, not wrapped

    // An empty success answer is still a success; it carries no API version.
    LoginRequest empty;
    ASSERT_TRUE(empty.parseResponse("<loginResponce ext=\"7\"/>"));
    EXPECT_FALSE(empty.getLoginResponse()->isError);
    EXPECT_EQ(empty.getLoginResponse()->ext, "7");
    EXPECT_EQ(empty.getLoginResponse()->resultText, "");
    // This flag tells a missing version apart without relying on the number in apiVersion.
    EXPECT_FALSE(empty.getLoginResponse()->apiVersionPresent);
}

TEST(LoginAnswer, RefusalIsAnErrorWithItsTexts)
{
    LoginRequest reader;
    // parseResponse returns true for a refused login as well: true means the root was recognised,
    // and isError carries the outcome.
    ASSERT_TRUE(reader.parseResponse("<loginFailed Code=\"3\" apiversion=\"12\">Wrong password</loginFailed>"));
    const LoginResponse& a = *reader.getLoginResponse();
    EXPECT_TRUE(a.isError);
    EXPECT_EQ(a.errorText, "Wrong password");
    EXPECT_EQ(a.resultText, "Wrong password");
    EXPECT_EQ(a.code, 3);
    EXPECT_EQ(a.apiVersion, 12);
    EXPECT_TRUE(a.apiVersionPresent);

    LoginRequest bare;
    // With no code and no text it is still a refusal, so isError follows from the root's name
    // alone.
    ASSERT_TRUE(bare.parseResponse("<loginFailed/>"));
    EXPECT_TRUE(bare.getLoginResponse()->isError);
    EXPECT_FALSE(bare.getLoginResponse()->apiVersionPresent);
}

// Any other root, or no XML at all, is left to ErrorMessage: never a success.
TEST(LoginAnswer, OtherRootsAreNotASuccess)
{
    // The third root is spelled with an s where the accepted name has a c, and the fourth answer
    // has the accepted name one level too deep. Both must fail: the name has to match exactly and
    // at the root.
    const char* answers[] = {kErrorAnswer, kNotXml, "<loginResponse>OK</loginResponse>",
                             "<x><loginResponce>nested</loginResponce></x>"};
    for (const char* xml : answers) {
        SCOPED_TRACE(xml);
        LoginRequest reader;
        EXPECT_FALSE(reader.parseResponse(xml));
        // isError stays false when the parse fails, so the return value has to be checked first;
        // the answer alone would look like a success.
        EXPECT_FALSE(reader.getLoginResponse()->isError);
        EXPECT_EQ(reader.getLoginResponse()->resultText, "");
    }
    // The caller's second step: the text that LoginRequest turned down goes to ErrorMessage, which
    // supplies the error text.
    ErrorMessage second;
    EXPECT_TRUE(second.parseResponse(kErrorAnswer));
    EXPECT_EQ(second.getResponse()->errorText, "invalidDeviceID");
}

// The root alone is not enough: the element must have content, so 77 is accepted and an empty
// monitorCrossRefID is refused. The case with 78 puts line breaks around the element, which must
// not hide it.
TEST(MonitorStartAnswer, AcceptedOnlyWithCrossReference)
{
    struct Case
    {
        const char* xml;
        bool accepted;
        const char* id;
    } cases[] = {
        {"<MonitorStartResponse><monitorCrossRefID>77</monitorCrossRefID></MonitorStartResponse>", true, "77"},
        {"<MonitorStartResponse>\n  <monitorCrossRefID>78</monitorCrossRefID>\n</MonitorStartResponse>", true, "78"},
        {"<MonitorStartResponse><monitorCrossRefID/></MonitorStartResponse>", false, ""},
        {kErrorAnswer, false, ""},
        {kNotXml, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        MonitorStartRequest reader;
        EXPECT_EQ(reader.parseResponse(c.xml), c.accepted);
        // Checked after a refusal too, where the id must still be empty.
        EXPECT_EQ(reader.getMonitorStartResponse()->monitorCrossRefID, c.id);
    }
}

// Values are stored as they are found, before the answer is judged. With an empty calledDevice the
// parse returns false, yet c1 and 201 are already in the answer, so a caller must not take filled
// fields for success.
TEST(MakeCallAnswer, NeedsAllThreeValues)
{
    struct Case
    {
        const char* xml;
        bool accepted;
        const char* callID;
        const char* deviceID;
        const char* calledDevice;
    } cases[] = {
        {"<MakeCallResponse><callingDevice><callID>c1</callID><deviceID>201</deviceID></callingDevice>"
         "<calledDevice>0301234</calledDevice></MakeCallResponse>",
         true, "c1", "201", "0301234"},
        {"<MakeCallResponse><callingDevice><callID>c1</callID><deviceID>201</deviceID></callingDevice>"
         "<calledDevice/></MakeCallResponse>",
         false, "c1", "201", ""},
        {"<MakeCallResponse><calledDevice>5</calledDevice></MakeCallResponse>", false, "", "", "5"},
        {kErrorAnswer, false, "", "", ""},
        {kNotXml, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        MakeCallRequest reader(nullptr, L"0301234", nullptr, nullptr, nullptr);
        EXPECT_EQ(reader.parseResponse(c.xml), c.accepted);
        const MakeCallResponse& a = *reader.getMakeCallResponse();
        EXPECT_EQ(a.callID, c.callID);
        EXPECT_EQ(a.deviceID, c.deviceID);
        EXPECT_EQ(a.calledDevice, c.calledDevice);
    }
}

TEST(AgentStateAnswer, ReadsRolesFromPrettyPrintedAnswer)
{
    GetAgentStateRequest reader(L"", nullptr);
    ASSERT_TRUE(reader.parseResponse(fixtureFile("requests/agent_state.xml")));
    const GetAgentStateResponse& a = *reader.getAgentStateResponse();
    EXPECT_TRUE(a.readyState);
    EXPECT_EQ(a.presence, "Available");
    // Has to stop the test on failure, because the lines below index roles 0 and 1 and would read
    // past the end of a shorter list.
    ASSERT_EQ(a.roles.size(), 2u);
    EXPECT_EQ(a.roles[0].roleId, "r1");
    EXPECT_EQ(a.roles[0].roleExt, "701");
    EXPECT_EQ(a.roles[0].roleName, "Support & Sales");
    // Compares with the mapping first and with the plain number next. If the mapping changed, both
    // sides here would move together and only the next line would notice.
    EXPECT_EQ(a.roles[0].roleType, callGroupTypeFromString("acd"));
    EXPECT_EQ(a.roles[0].roleType, 1);
    EXPECT_TRUE(a.roles[0].loggedOnState);
    EXPECT_TRUE(a.roles[0].loginAvailable);
    EXPECT_EQ(a.roles[1].roleId, "r2");
    EXPECT_EQ(a.roles[1].roleExt, "");
    EXPECT_EQ(a.roles[1].roleType, 3);
    EXPECT_FALSE(a.roles[1].loggedOnState);
    EXPECT_FALSE(a.roles[1].loginAvailable); // "True" is not "true"
}

// Builds an answer with entries r0, r1 and so on. listAttributes follows the tag name directly, so
// it must bring its own leading space. An empty text writes a list without a row count, and a lone
// "-" leaves the list out, whatever rows says. A count of 2 with rows set to 1 gives a list that
// promises more than it holds.
std::string agentAnswer(const std::string& listAttributes, int rows,
                        const std::string& head = "<readyState>false</readyState><presence>Busy</presence>")
{
    std::string xml = "<GetAgentStateResponse>" + head;
    if (listAttributes != "-") {
        xml += "<agentStateList" + listAttributes + ">";
        for (int i = 0; i < rows; ++i)
            xml += "<agentStateEntry><roleId>r" + std::to_string(i) + "</roleId></agentStateEntry>";
        xml += "</agentStateList>";
    }
    return xml + "</GetAgentStateResponse>";
}

// The row count is the server's word; the list never holds more roles than
// the answer carries, however large the count.
TEST(AgentStateAnswer, RowCountRules)
{
    struct Case
    {
        const char* name;
        // Owns its text, because agentAnswer returns a temporary that a plain pointer would
        // outlive.
        std::string xml;
        // Follows the presence of rowCount and not its value: 0 and -3 are accepted, a list
        // without the attribute is refused.
        bool accepted;
        // The smaller of the count and the rows, and none for a negative count: a count of 2 over
        // 1 row keeps 1, a count of 1 over 3 rows keeps 1, and -3 over 2 rows keeps 0.
        size_t roles;
    } cases[] = {
        {"count matches rows", agentAnswer(" rowCount=\"2\"", 2), true, 2},
        {"count above rows stops at the rows", agentAnswer(" rowCount=\"2\"", 1), true, 1},
        {"absurd count", agentAnswer(" rowCount=\"2000000000\"", 1), true, 1},
        {"count beyond int", agentAnswer(" rowCount=\"99999999999\"", 3), true, 3},
        {"count below rows", agentAnswer(" rowCount=\"1\"", 3), true, 1},
        {"zero count", agentAnswer(" rowCount=\"0\"", 2), true, 0},
        {"negative count", agentAnswer(" rowCount=\"-3\"", 2), true, 0},
        {"no count", agentAnswer("", 2), false, 0},
        {"no list", agentAnswer("-", 0, "<readyState>true</readyState><presence>Available</presence>"), false, 0},
        {"count without state still accepted", agentAnswer(" rowCount=\"1\"", 1, ""), true, 1},
        {"error answer", kErrorAnswer, false, 0},
        {"not xml", kNotXml, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetAgentStateRequest reader(nullptr, nullptr);
        EXPECT_EQ(reader.parseResponse(c.xml), c.accepted);
        EXPECT_EQ(reader.getAgentStateResponse()->roles.size(), c.roles);
    }
}

TEST(AgentStateAnswer, StateFieldsKeepDefaultsWhenAbsent)
{
    GetAgentStateRequest reader(nullptr, nullptr);
    // The text yes does not count as true, so readyState ends up false, and presence is not in the
    // answer at all.
    reader.parseResponse(agentAnswer(" rowCount=\"0\"", 0, "<readyState>yes</readyState>"));
    EXPECT_FALSE(reader.getAgentStateResponse()->readyState);
    EXPECT_EQ(reader.getAgentStateResponse()->presence, "");
}

TEST(AssignDeviceAnswer, OnlyItsRootIsAccepted)
{
    // The answer has no values to read, so the root's name decides and a child element changes
    // nothing. The same reader takes all five answers, so an earlier success must not carry over
    // to a later refusal.
    AssignDeviceRequest reader("Extension", "201", "");
    EXPECT_TRUE(reader.parseResponse("<AssignDeviceResponse/>"));
    EXPECT_TRUE(reader.parseResponse("<AssignDeviceResponse><x/></AssignDeviceResponse>"));
    EXPECT_FALSE(reader.parseResponse(kErrorAnswer));
    EXPECT_FALSE(reader.parseResponse(kNotXml));
    EXPECT_FALSE(reader.parseResponse(""));
}

} // namespace
