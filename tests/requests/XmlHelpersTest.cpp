#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const char* const kAnswer = "<r a=\"1\"><item id=\"x\">one</item><item>two</item>"
                            "<empty/><nested><inner>deep<b>er</b></inner></nested></r>";

TEST(XmlReaders, XpathValueReadsFirstElementAndLogsEachKindOfMiss)
{
    ProtocolLogCapture log;
    XmlDocument p(kAnswer);
    ASSERT_TRUE(p.doc());
    ASSERT_TRUE(p.context());

    EXPECT_EQ(xpathValue("/r/item", p.context().get()), "one");
    EXPECT_EQ(xpathValue("/r/nested/inner", p.context().get()), "deeper");
    // A present but empty element reads as empty without a line.
    EXPECT_EQ(xpathValue("/r/empty", p.context().get()), "");
    EXPECT_TRUE(log.sink().messages().empty());

    EXPECT_EQ(xpathValue("/r/missing", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value for node=/r/missing"));
    EXPECT_EQ(xpathValue("/r/@a", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value is not node=/r/@a"));
    EXPECT_EQ(xpathValue("/r/[", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value=/r/["));
}

TEST(XmlReaders, XpathAttributeReadsAttributeOfFirstElement)
{
    ProtocolLogCapture log;
    XmlDocument p(kAnswer);
    EXPECT_EQ(xpathAttribute("/r", "a", p.context().get()), "1");
    EXPECT_EQ(xpathAttribute("/r/item", "id", p.context().get()), "x");
    // Present element without the attribute: empty and silent.
    EXPECT_EQ(xpathAttribute("/r/empty", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().messages().empty());

    EXPECT_EQ(xpathAttribute("/r/none", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute for node=/r/none"));
    EXPECT_EQ(xpathAttribute("/r/item/text()", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute is not node=/r/item/text()"));
    EXPECT_EQ(xpathAttribute("((", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute=(("));

    EXPECT_EQ(xpathValueOrEmpty("", p.context().get()), "");
    EXPECT_EQ(xpathValueOrEmpty("/r/item", p.context().get()), "one");
}

TEST(XmlReaders, NodeReadersAndSiblingSearch)
{
    XmlDocument p(kAnswer);
    XPathObjectHolder root("/r", p.context());
    xmlNodePtr r = root.node(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(childText(r, "item"), "one");
    EXPECT_EQ(childText(r, "nothing"), "");
    EXPECT_EQ(childText(nullptr, "item"), "");
    EXPECT_EQ(nodeAttribute(r, "a"), "1");
    EXPECT_EQ(nodeAttribute(r, "b"), "");
    EXPECT_EQ(nodeAttribute(nullptr, "a"), "");
    EXPECT_EQ(nodeText(nullptr), "");

    xmlNodePtr second = findNodeByName(findNodeByName(r->children, "item")->next, "item");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(nodeText(second), "two");
    EXPECT_EQ(findNodeByName(r->children, "absent"), nullptr);
    EXPECT_EQ(findNodeByName(nullptr, "item"), nullptr);

    // Character data is named "text" by libxml2.
    XmlDocument mixed("<m>loose<text>element</text></m>");
    XPathObjectHolder m("/m", mixed.context());
    xmlNodePtr hit = findNodeByName(m.node(0)->children, "text");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->type, XML_TEXT_NODE);

    // Only elements: blanks, character data and comments never match.
    XmlDocument spaced("<m>\n  <!--text--><text>first</text>loose<text>second</text></m>");
    XPathObjectHolder s("/m", spaced.context());
    xmlNodePtr element = findElementByName(s.node(0)->children, "text");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->type, XML_ELEMENT_NODE);
    EXPECT_EQ(nodeText(element), "first");
    EXPECT_EQ(findElementByName(s.node(0)->children, "comment"), nullptr);
    EXPECT_EQ(findElementByName(nullptr, "text"), nullptr);
    EXPECT_EQ(findElementByName(s.node(0)->children, nullptr), nullptr);
}

TEST(XmlReaders, ElementExistsOnlyForParsedElements)
{
    EXPECT_TRUE(xmlElementExists("<AssignDeviceResponse/>", "/AssignDeviceResponse"));
    EXPECT_FALSE(xmlElementExists("<Other/>", "/AssignDeviceResponse"));
    EXPECT_FALSE(xmlElementExists("<a b=\"1\"/>", "/a/@b"));
    EXPECT_FALSE(xmlElementExists("not xml", "/a"));
    EXPECT_FALSE(xmlElementExists("", "/a"));
}

TEST(XmlReaders, ObjectHolderGuardsEmptyAndNonNodeResults)
{
    XmlDocument p(kAnswer);
    XPathObjectHolder none("/r/none", p.context());
    EXPECT_TRUE(none);
    EXPECT_EQ(none.nodeCount(), 0);
    EXPECT_EQ(none.node(0), nullptr);
    XPathObjectHolder number("count(/r/item)", p.context());
    EXPECT_EQ(number.nodeCount(), 0);
    XPathObjectHolder two("/r/item", p.context());
    EXPECT_EQ(two.nodeCount(), 2);
    EXPECT_EQ(two.node(-1), nullptr);
    EXPECT_EQ(two.node(2), nullptr);

    XmlDocHolder bad("<unclosed>");
    EXPECT_FALSE(bad);
    XPathContextHolder noContext(bad);
    EXPECT_FALSE(noContext);
    XPathObjectHolder noResult("/a", noContext);
    EXPECT_FALSE(noResult);
    const XmlDocument badDocument("<unclosed>");
    EXPECT_FALSE(badDocument);
    EXPECT_FALSE(badDocument.doc());
    EXPECT_EQ(badDocument.xpathContext(), nullptr);
    EXPECT_FALSE(XPathObjectHolder("/a", badDocument.context()));
}

TEST(XmlReaders, NodeSetWalkersAreSilentAndStopWhenAsked)
{
    ProtocolLogCapture log;
    XmlDocument p(kAnswer);
    xmlXPathContextPtr context = p.context().get();
    std::vector<std::string> seen;
    const auto collect = [&seen](xmlNodePtr node) {
        seen.push_back(nodeText(node));
        return true;
    };
    // Nothing selected, a number result and no context are no failure.
    for (const char* expression : {"/r/none", "count(/r/item)"}) {
        EXPECT_TRUE(forEachNode(expression, context, collect)) << expression;
    }
    EXPECT_TRUE(forEachNode("/r/item", nullptr, collect));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(forEachNode("/r/item", context, collect));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    seen.clear();
    EXPECT_FALSE(forEachNode("/r/*", context, [&seen](xmlNodePtr node) {
        seen.push_back(nodeText(node));
        return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));

    EXPECT_EQ(firstNodeContent("/r/nested", context).toString(), "deeper");
    EXPECT_EQ(firstNodeContent("/r/@a", context).toInt64(), 1);
    EXPECT_EQ(firstNodeContent("/r/none", context).toString(), "");
    EXPECT_EQ(allNodeTexts("//item | //b", context), (std::vector<std::string>{"one", "two", "er"}));
    EXPECT_TRUE(allNodeTexts("/r/none", context).empty());
    EXPECT_TRUE(log.sink().messages().empty());
    // An expression that does not compile selects nothing.
    EXPECT_TRUE(forEachNode("/r/[", context, collect));
    EXPECT_EQ(firstNodeContent("/r/[", context).toInt64(), 0);
    EXPECT_TRUE(allNodeTexts("/r/[", context).empty());
}

TEST(XmlReaders, ElementNamesMatchElementsOnly)
{
    XmlDocument p("<r>item<!--item--><item/><Item/></r>");
    const xmlNode* text = XPathObjectHolder("/r", p.context()).node(0)->children;
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(isElementNamed(text, "text"));
    EXPECT_FALSE(isElementNamed(text->next, "comment"));
    EXPECT_TRUE(isElementNamed(text->next->next, "item"));
    EXPECT_FALSE(isElementNamed(text->next->next->next, "item"));
    EXPECT_FALSE(isElementNamed(nullptr, "item"));
    EXPECT_FALSE(isElementNamed(text->next->next, nullptr));
}

TEST(XmlReaders, ContentToInt64)
{
    struct Case
    {
        const char* xml;
        int64_t value;
        const char* text;
    } cases[] = {
        {"<n>-42</n>", -42, "-42"},
        {"<n>9223372036854775807</n>", INT64_MAX, "9223372036854775807"},
        {"<n>9223372036854775808</n>", 0, "9223372036854775808"},
        {"<n>12ab</n>", 12, "12ab"},
        {"<n>ab</n>", 0, "ab"},
        {"<n/>", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlDocument p(c.xml);
        XPathObjectHolder n("/n", p.context());
        XmlContent content(n.node(0));
        EXPECT_EQ(content.toInt64(), c.value);
        EXPECT_EQ(content.toString(), c.text);
    }
    XmlContent none(nullptr);
    EXPECT_EQ(none.toString(), "");
    EXPECT_EQ(none.toInt64(), 0);
}

// No external entity, DTD or network is touched, and internal entities are
// not substituted into the tree.
TEST(XmlReaders, ParsingLoadsNothingFromOutside)
{
    const std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                            "<r>&x;</r>";
    XmlDocument p(xxe);
    ASSERT_TRUE(p.doc());
    EXPECT_EQ(xpathValue("/r", p.context().get()).find("root:"), std::string::npos);

    const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>ok</r>";
    XmlDocument q(dtd);
    ASSERT_TRUE(q.doc());
    EXPECT_EQ(xpathValue("/r", q.context().get()), "ok");
}

TEST(XmlReaders, ParserErrorsGoToProtocolLogNotStderr)
{
    ProtocolLogCapture log;
    testing::internal::CaptureStderr();
    XmlDocHolder doc("this is no <xml");
    XmlDocument p("<a/>");
    xpathValue("/a/[", p.context().get());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(doc);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(log.sink().contains("XML error"));
}

// What libxml2 quotes of a broken frame may be a secret of it.
TEST(XmlReaders, ParserErrorLinesQuoteNothingOfTheDocument)
{
    const struct
    {
        std::string xml;
        const char* secret;
    } cases[] = {
        {"<DevicePswChanged><NewPsw>pa&secretpart;rd</NewPsw></DevicePswChanged>", "secretpart"},
        {"<DevicePswChanged><NewPsw>s\xe9hr geheim</NewPsw></DevicePswChanged>", "0xE9"},
    };
    for (const auto& c : cases) {
        ProtocolLogCapture log;
        XmlDocHolder doc(c.xml);
        EXPECT_TRUE(log.sink().contains("XML error")) << c.xml;
        EXPECT_FALSE(log.sink().contains(c.secret)) << c.xml;
    }
}

// The first parses of a process may start on several threads at once.
TEST(XmlReaders, ConcurrentParsesOnFreshThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &ok] {
            for (int i = 0; i < 50; ++i) {
                XmlDocument p("<r><v>" + std::to_string(t) + "</v></r>");
                XmlDocHolder bad("<broken");
                if (xpathValue("/r/v", p.context().get()) == std::to_string(t) && !bad)
                    ++ok[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : ok)
        EXPECT_EQ(count, 50);
}

TEST(XmlPaths, Builders)
{
    EXPECT_EQ(eventRootPath("ServiceList", false), "/ServiceListEvent");
    EXPECT_EQ(eventRootPath("ServiceList", true), "/ServiceListEvent/");
    EXPECT_EQ(eventPath("ServiceList", "Service"), "/ServiceListEvent//Service");
}

TEST(XmlWriters, EscapeXmlTable)
{
    struct Case
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain 123 text", "plain 123 text"},
        {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {std::string("a\x1b"
                     "b\x02"
                     "c\x11"
                     "d",
                     7),
         "a b c d"},
        {std::string("\x00\x01\x08\x0b\x0c\x0e\x1f", 7), "       "},
        {"\x7f", "\x7f"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"", ""},
        // What XML cannot carry becomes U+FFFD, one per broken sequence;
        // reading goes on at the byte that broke it.
        {"<\xff>", "&lt;\xef\xbf\xbd&gt;"},
        {"a\xc3", "a\xef\xbf\xbd"},
        {"\xe4\xb8<", "\xef\xbf\xbd&lt;"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xbf\xbf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xef\xbf\xbe|\xef\xbf\xbf", "\xef\xbf\xbd|\xef\xbf\xbd"},
        // The neighbours of the gaps, U+FFFD and the last code point stay.
        {"\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf4\x8f\xbf\xbf",
         "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(escapeXml(c.in), c.out);
    }
    EXPECT_EQ(escapeXmlWide(L"J\u00fcrgen <&>"), "J\xc3\xbcrgen &lt;&amp;&gt;");
    std::wstring wide = L"a";
    for (const wchar_t c :
         {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0x110000), wchar_t(0x1B)}) {
        wide += c;
    }
    EXPECT_EQ(escapeXmlWide(wide), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd ");
}

TEST(XmlWriters, EscapedTextStopsAtNulAndCleansAsEscapeXml)
{
    std::string out = "x";
    appendEscapedText(out, "a<b\x1b"
                           "c\xff\0ignored");
    EXPECT_EQ(out, "xa&lt;b c\xef\xbf\xbd");
    appendEscapedText(out, nullptr);
    EXPECT_EQ(out, "xa&lt;b c\xef\xbf\xbd");
}

TEST(XmlWriters, ElementNamesMustBeXmlNames)
{
    const std::string names[] = {
        "n", "_x", ":a", "a:b", "x-1.y\xc2\xb7", "Zo\xc3\xab", "\xe5\x90\x8d", "\xf0\x90\x80\x80"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isXmlName(name));
        std::string out;
        appendElement(out, name.c_str(), "v");
        EXPECT_EQ(out, "<" + name + ">v</" + name + ">");
        EXPECT_TRUE(XmlDocument(out)) << out;
    }
    const std::string refused[] = {"",
                                   "1a",
                                   "-a",
                                   ".a",
                                   "\xc2\xb7"
                                   "a",
                                   "a b",
                                   "a<b",
                                   "a>b",
                                   "a/b",
                                   "a&b",
                                   "a=b",
                                   "a'b",
                                   "a\x1b",
                                   "\xff",
                                   "a\xc3",
                                   "a\xed\xa0\x80",
                                   "a\xc0\xaf",
                                   "a\xef\xbf\xbe",
                                   "a\xef\xbf\xbf"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isXmlName(name));
        ProtocolLogCapture log;
        std::string out = "x";
        appendElement(out, name.c_str(), "v");
        appendEscapedElement(out, name.c_str(), "v");
        EXPECT_EQ(out, "x");
        EXPECT_EQ(log.sink().count("Element name refused, not an XML name: \""), 2u);
    }
    EXPECT_FALSE(isXmlName(std::string("a\0b", 3)));
    ProtocolLogCapture log;
    std::string out;
    appendElement(out, nullptr, "v");
    EXPECT_EQ(out, "");
    EXPECT_TRUE(log.sink().contains("Element name refused"));
}

TEST(XmlWriters, ElementsSkipEmptyValues)
{
    std::string out;
    appendElement(out, "n", "");
    appendEscapedElement(out, "n", "");
    EXPECT_EQ(out, "");
    appendElement(out, "n", "a<b");
    EXPECT_EQ(out, "<n>a<b</n>");
    out.clear();
    appendEscapedElement(out, "n", "a<b");
    EXPECT_EQ(out, "<n>a&lt;b</n>");
}

TEST(Utf8Conversion, RoundTripOfValidText)
{
    const std::wstring wide = L"Ascii \u00e9\u4e2d\U0001F600";
    const std::string utf8 = "Ascii \xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
    EXPECT_EQ(toUtf8(wide), utf8);
    EXPECT_EQ(fromUtf8(utf8), wide);
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(fromUtf8(""), L"");
}

TEST(Utf8Conversion, BadInputBecomesReplacementCharacter)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"a\xff"
         "b",
         L"a\uFFFDb"},
        {"a\xc3", L"a\uFFFD"}, // truncated at the end
        {"\xe4\xb8"
         "x",
         L"\uFFFDx"},                                      // truncated in the middle
        {"\xc0\xaf", L"\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\x80", L"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fromUtf8(c.in), c.out);
    }
    std::wstring badWide;
    badWide += static_cast<wchar_t>(0xD800);
    badWide += static_cast<wchar_t>(0x110000);
    badWide += L'z';
    EXPECT_EQ(toUtf8(badWide), "\xef\xbf\xbd\xef\xbf\xbdz");
}

} // namespace
