// Every request byte for byte: the server depends on these exact texts, odd
// blanks and line feeds included.
#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/GetAddressBookRequest.h"
#include "protocol/connector/GetAgentStateRequest.h"
#include "protocol/connector/LoginRequest.h"
#include "protocol/connector/MakeCallRequest.h"
#include "protocol/connector/MonitorStartRequest.h"
#include "protocol/connector/SetStatusRequest.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/HostileTexts.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts the expected texts of the requests other than login, logout and address book, which are
// compared without an XML declaration.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kNs = "http://www.ecma-international.org/standards/ecma-323/csta/ed4";

struct RequestCase
{
    const char* name;
    // A callable and not a finished text, so that the request is built inside the test loop, after
    // the trace with its name is set.
    std::function<std::string()> build;
    std::string expected;
};

std::vector<RequestCase> requestCases()
{
    // Parts left out leave different traces. An omitted attribute keeps its separating blank in
    // loginRequest, AssignDevice and presence, which is why the expected texts hold double blanks
    // or a blank before the closing bracket. An omitted group or confEvents element leaves nothing
    // at all. In MakeCall a null group drops out, while a null callerID or callerName stays as an
    // empty element.
    return {
        {"login as the application sends it",
         [] {
             // The numbers after the password are client type 2, written as Desktop, server type
             // 0, written as nothing, and password mode 1, the SHA-1 digest in Base64 with its
             // line feed.
             return LoginRequest(L"User", L"Desktop", L"1.0.0", L"bob", L"secret", 2, 0, 1, false, 1, 2, false, L"")
                 .toXml();
         },
         "<loginRequest type=\"User\" platform=\"Desktop\" version=\"1.0.0\" abNotify=\"false\" clientType=\"Desktop\""
         "  loginCapab=\"Audio\" mediaCapab=\"Voicemail\" forced=\"false\" apiVersion=\"11\" >"
         "<userName>bob</userName><pwd>5ee5B1HluIufM5RQsiaJInF/CgC=\n</pwd></loginRequest>"},
        {"login with every attribute and escaped values",
         [] {
             // 1023 has its ten low bits set and yields ten loginCapab names; 7 has three and
             // yields three mediaCapab names. Password mode 0 sends the password itself, so here
             // the escaping of its characters shows. The empty platform drops the attribute but
             // not its blank.
             return LoginRequest(L"User", L"", L"2.0", L"a<b&c", L"p<&>", 3, 1, 0, true, 1023, 7, true, L"x&y").toXml();
         },
         "<loginRequest type=\"User\"  version=\"2.0\" abNotify=\"true\" clientType=\"CRM\" serverType=\"SMS\""
         " loginCapab=\"Audio|Video|Im|911Support|BinIm|WebChat|ScreenSharing|VideoConf|SchedConf|HttpFileTransfer\""
         " mediaCapab=\"Voicemail|Fax|CallRec\" forced=\"true\" apiVersion=\"11\" dcmode=\"x&amp;y\">"
         "<userName>a&lt;b&amp;c</userName><pwd>p&lt;&amp;&gt;</pwd></loginRequest>"},
        {"login with no capabilities, unknown client type and a single sign-on token",
         [] {
             // Mode 0 leaves the token as given, with its leading blank and final line feed. Media
             // value 3 joins Fax (1) and Voicemail (2), and Voicemail is still written first. A
             // null last argument omits dcmode just as an empty one does.
             return LoginRequest(L"User", L"Desktop", L"1.0.0", L"jdoe", L" dG9rZW4=\n", 4, 0, 0, false, 0, 3, false,
                                 nullptr)
                 .toXml();
         },
         "<loginRequest type=\"User\" platform=\"Desktop\" version=\"1.0.0\" abNotify=\"false\"   loginCapab=\"\""
         " mediaCapab=\"Voicemail|Fax\" forced=\"false\" apiVersion=\"11\" >"
         "<userName>jdoe</userName><pwd> dG9rZW4=\n</pwd></loginRequest>"},
        {"monitor start with conference events",
         [] {
             MonitorStartRequest request;
             request.device = L"101";
             return request.monitorXml(true);
         },
         kDecl + "<MonitorStart xmlns=\"" + kNs +
             "\"><monitorObject><deviceObject>101</deviceObject></monitorObject>"
             "<confEvents>true</confEvents></MonitorStart>"},
        {"monitor start without conference events, escaped device",
         [] {
             // With false the confEvents element is missing altogether; it is not written with the
             // value false.
             MonitorStartRequest request;
             request.device = L"a&b";
             return request.monitorXml(false);
         },
         kDecl + "<MonitorStart xmlns=\"" + kNs +
             "\"><monitorObject><deviceObject>a&amp;b</deviceObject></monitorObject></MonitorStart>"},
        {"make call as the application sends it",
         [] { return MakeCallRequest(nullptr, L"+49 30 1234", nullptr, nullptr, nullptr).toXml(); },
         kDecl + "<MakeCall xmlns=\"" + kNs +
             "\"><callingDevice typeOfNumber=\"deviceID\"></callingDevice>"
             "<calledDirectoryNumber>+49 30 1234</calledDirectoryNumber><callerID></callerID>"
             "<callerName></callerName></MakeCall>"},
        {"make call with every field escaped",
         [] { return MakeCallRequest(L"200<", L"1<2", L"sales&", L"id\"", L"N'me \u00e9").toXml(); },
         kDecl + "<MakeCall xmlns=\"" + kNs +
             "\"><callingDevice>200&lt;</callingDevice><calledDirectoryNumber>1&lt;2</calledDirectoryNumber>"
             "<group>sales&amp;</group><callerID>id&quot;</callerID><callerName>N&apos;me \xc3\xa9</callerName>"
             "</MakeCall>"},
        {"agent state as the application sends it", [] { return GetAgentStateRequest(L"", nullptr).toXml(); },
         kDecl + "<GetAgentState xmlns=\"" + kNs + "\"><device></device></GetAgentState>"},
        {"agent state with an escaped group", [] { return GetAgentStateRequest(L"201", L"g<1").toXml(); },
         kDecl + "<GetAgentState xmlns=\"" + kNs + "\"><device>201</device><group>g&lt;1</group></GetAgentState>"},
        {"assign device as the application sends it",
         [] { return AssignDeviceRequest("Extension", "201", "").toXml(); },
         kDecl + "<AssignDevice ><deviceID type=\"Extension\">201</deviceID></AssignDevice>"},
        {"assign device without a type writes no device",
         [] { return AssignDeviceRequest("", "201", nullptr).toXml(); }, kDecl + "<AssignDevice ></AssignDevice>"},
        {"assign device escapes every value", [] { return AssignDeviceRequest("a\"b", "<x>", "m&").toXml(); },
         kDecl + "<AssignDevice mode=\"m&amp;\"><deviceID type=\"a&quot;b\">&lt;x&gt;</deviceID></AssignDevice>"},
        {"set status", [] { return SetStatusRequest(L"Available", false).toXml(); },
         kDecl + "<presence status=\"Available\" />"},
        {"set status automatic", [] { return SetStatusRequest(L"NotAvaliable", true).toXml(); },
         kDecl + "<presence status=\"NotAvaliable\" type=\"auto\"/>"},
        {"set status escaped", [] { return SetStatusRequest(L"a\"b", false).toXml(); },
         kDecl + "<presence status=\"a&quot;b\" />"},
        {"logout", [] { return std::string(kLogoutMessage); }, "<logout/>"},
        {"address book: the book comes as event pages", [] { return GetAddressBookRequest().toXml(); }, ""},
    };
}

TEST(RequestText, ExactBytes)
{
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build(), c.expected);
    }
}

// Whatever the caller passes, the request stays one well-formed document in
// which a value cannot add elements.
TEST(RequestText, HostileValuesCannotInjectElements)
{
    // Closes the element it is written into and opens others, then adds an escape character, which
    // XML 1.0 cannot carry, an ampersand and both kinds of quote.
    const wchar_t* hostile = L"</userName><pwd>x</pwd><userName>\x1b&\"'";
    const std::string login =
        LoginRequest(L"User", L"Desktop", L"1", hostile, L"real", 2, 0, 0, false, 1, 2, false, hostile).toXml();
    const std::string call = MakeCallRequest(hostile, hostile, hostile, hostile, hostile).toXml();
    const std::string agent = GetAgentStateRequest(hostile, hostile).toXml();
    // Each value tries to leave the place where it is written: type and mode stand in attributes
    // and so begin with a quote, the device ID is element content and begins with an end tag.
    const std::string assign = AssignDeviceRequest("\"><x/>", "</deviceID><y/>", "\"/>").toXml();
    const std::string status = SetStatusRequest(hostile, true).toXml();
    MonitorStartRequest monitor;
    monitor.device = hostile;
    const std::string monitorText = monitor.monitorXml(true);

    // The counts are those of the elements the request itself writes. MakeCall has its root,
    // callingDevice, calledDirectoryNumber, group, callerID and callerName, which makes 6;
    // MonitorStart has its root, monitorObject, deviceObject and confEvents, which makes 4. An
    // element that came in through a value would raise the count. The star also matches elements
    // in a default namespace, which a plain name would not.
    struct Check
    {
        const std::string* xml;
        const char* path;
        int count;
    } checks[] = {
        {&login, "//pwd", 1}, {&login, "//userName", 1}, {&call, "//*", 6},        {&agent, "//*", 3},
        {&assign, "//*", 2},  {&status, "//*", 1},       {&monitorText, "//*", 4},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(*check.xml);
        const XmlDocument document(*check.xml);
        ASSERT_TRUE(document);
        XPathObjectHolder nodes(check.path, document.context());
        EXPECT_EQ(nodes.nodeCount(), check.count);
    }
}

// Any text a caller passes parses and reads back cleaned, in elements and
// in attributes (where the reader turns tab and line feed into blanks).
TEST(RequestText, EveryValueParsesAndReadsBackCleaned)
{
    for (const HostileText& hostile : hostileTexts()) {
        // The requests take C strings: a NUL ends the value.
        if (hostile.text.find('\0') != std::string::npos)
            continue;
        SCOPED_TRACE(hostile.text);
        // The same value in two forms: AssignDeviceRequest takes narrow strings, the other
        // requests wide ones.
        const std::wstring wide = fromUtf8(hostile.text);
        const wchar_t* w = wide.c_str();
        const char* n = hostile.text.c_str();
        MonitorStartRequest monitor;
        monitor.device = wide;
        // Each row names one element, one attribute or both in which the value must be found
        // again; null skips that check. AssignDeviceRequest appears twice because a row has room
        // for one attribute and the value also goes into mode. The login rows use password mode 0,
        // since a digest could not be read back as the text.
        const struct
        {
            std::string xml;
            const char* element;
            const char* attribute;
        } written[] = {
            {LoginRequest(w, L"Desktop", L"1", w, w, 2, 0, 0, false, 1, 2, false, w).toXml(), "userName", "type"},
            {LoginRequest(L"User", L"Desktop", L"1", L"u", w, 2, 0, 0, false, 1, 2, false, w).toXml(), "pwd", "dcmode"},
            {MakeCallRequest(w, w, w, w, w).toXml(), "callerName", nullptr},
            {GetAgentStateRequest(w, w).toXml(), "group", nullptr},
            {AssignDeviceRequest(n, n, n).toXml(), "deviceID", "type"},
            {AssignDeviceRequest(n, n, n).toXml(), "deviceID", "mode"},
            {SetStatusRequest(w, true).toXml(), nullptr, "status"},
            {monitor.monitorXml(false), "deviceObject", nullptr},
        };
        // An XML parser turns a literal tab or line feed in an attribute into a blank, so the text
        // a, tab, b is expected back as a, blank, b.
        std::string inAttribute = hostile.readBack;
        for (char& c : inAttribute) {
            if (c == '\t' || c == '\n')
                c = ' ';
        }
        for (const auto& request : written) {
            SCOPED_TRACE(request.xml);
            const XmlDocument document(request.xml);
            ASSERT_TRUE(document);
            if (request.element) {
                // Several requests put their elements into a default namespace, where a plain name
                // in XPath matches nothing. Comparing local-name() finds them with or without one.
                const std::string path = std::string("//*[local-name()='") + request.element + "']";
                EXPECT_EQ(xpathValue(path.c_str(), document.xpathContext()), hostile.readBack);
            }
            if (request.attribute) {
                // Attributes without a prefix belong to no namespace, so here the plain name is
                // enough.
                const std::string path = std::string("//@") + request.attribute;
                EXPECT_EQ(firstNodeContent(path.c_str(), document.xpathContext()).toString(), inAttribute);
            }
        }
    }
}

TEST(LoginRequestBuild, UnsupportedWordsAreLoggedAndLeftOut)
{
    // Has to exist before the request, because the lines about unsupported types are written while
    // the constructor runs.
    ProtocolLogCapture log;
    LoginRequest request(L"User", L"Desktop", L"1", L"u", L"p", 4, 2, 0, false, 1, 2, false, L"");
    EXPECT_TRUE(log.sink().contains("Unsupported clientType=4"));
    EXPECT_TRUE(log.sink().contains("Unsupported serverType=2"));
    EXPECT_TRUE(request.clientType.empty());
    EXPECT_TRUE(request.serverType.empty());
}

// Mode 0 gives the UTF-8 text, 1 its SHA-1 digest in Base64, 2 a blank followed by its Base64
// text, and 3 nothing. In mode 2 an empty password leaves just the blank, because the Base64 text
// of no bytes has no line feed either. The umlaut shows that the UTF-8 bytes are encoded: 70 c3 a4
// 73 73 becomes cMOkc3M=.
TEST(LoginRequestBuild, PasswordModes)
{
    struct Case
    {
        const wchar_t* password;
        int mode;
        std::string encoded;
    } cases[] = {
        {L"secret", 0, "secret"},
        {L"p\u00e4ss", 0, "p\xc3\xa4ss"},
        {L"", 1, "2jmj7l5rSw0yVb/vlWAYkK/YBwk=\n"},
        {L"secret", 1, "5ee5B1HluIufM5RQsiaJInF/CgC=\n"},
        {L"p\u00e4ss", 1, "ta81cOE4wM/twp7YSmra6UHf0uo=\n"},
        {L"", 2, " "},
        {L"abc", 2, " YWJj\n"},
        {L"p\u00e4ss", 2, " cMOkc3M=\n"},
        {L"secret", 3, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The field is compared before toXml is called, so no XML escaping is mixed into the
        // expected value.
        LoginRequest request(L"User", L"", L"1", L"u", c.password, 0, 0, c.mode, false, 0, 0, false, L"");
        EXPECT_EQ(request.password, c.encoded);
    }
}

} // namespace
