#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlSecretScope.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/EntityExpansion.h"
#include "support/FixtureFile.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <filesystem>
#include <iterator>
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

// The server and the configuration file never declare a document type, and
// its entities would grow with every text read. Such a document is refused
// before its declarations are read, whatever they are; nothing is loaded.
TEST(XmlReaders, ADocumentTypeIsRefusedBeforeItIsRead)
{
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"an entity of 100 KB referenced 3000 times",
         entityDeclaration("r", 100 * 1024) + "<r>" + entityReferences(3000) + "</r>"},
        {"references in an attribute", entityDeclaration("r", 1024) + "<r a=\"" + entityReferences(100) + "\"/>"},
        {"nested entities", "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;&b;</r>"},
        {"a parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'v'>\"> %p;]><r>&q;</r>"},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
        {"an external subset", "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>ok</r>"},
        {"a bare declaration", "<!DOCTYPE r><r>ok</r>"},
        // Refused at "[", before the declarations that never end are read.
        {"declarations that never end", "<!DOCTYPE r [<!ENTITY e \"" + std::string(1 << 20, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        EXPECT_EQ(parseXml(c.xml), nullptr);
        EXPECT_FALSE(XmlDocument(c.xml));
        EXPECT_FALSE(xmlElementExists(c.xml, "/r"));
        bool declaresType = false;
        EXPECT_EQ(parseXml(c.xml.data(), c.xml.size(), "UTF-8", &declaresType), nullptr);
        EXPECT_TRUE(declaresType);
        // One line per refusal and nothing else: no declaration was read.
        EXPECT_EQ(log.sink().count("the document declares a document type; refused unread"), 4u);
        EXPECT_EQ(log.sink().messages().size(), 4u);
    }

    // The words in a comment or character data declare nothing.
    for (const std::string xml :
         {"<r><!-- <!DOCTYPE r [<!ENTITY e 'x'>]> -->ok</r>", "<r><![CDATA[<!DOCTYPE r>]]></r>"}) {
        SCOPED_TRACE(xml);
        bool declaresType = true;
        const XmlDocHolder doc(parseXml(xml.data(), xml.size(), nullptr, &declaresType));
        EXPECT_TRUE(doc);
        EXPECT_FALSE(declaresType);
    }
}

// The fuzz targets' seeds that declare entities are refused as any such
// document.
TEST(XmlReaders, EveryHostileSeedDeclaresADocumentType)
{
    size_t seeds = 0;
    for (const char* folder : {"events", "requests", "config"}) {
        const std::filesystem::path path = std::filesystem::path(QUORVAN_TEST_DATA_DIR) / "hostile" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            SCOPED_TRACE(entry.path().string());
            const std::string text =
                fixtureFile(std::string("hostile/") + folder + "/" + entry.path().filename().string());
            bool declaresType = false;
            EXPECT_EQ(parseXml(text.data(), text.size(), nullptr, &declaresType), nullptr);
            EXPECT_TRUE(declaresType);
            ++seeds;
        }
    }
    EXPECT_GT(seeds, 0u) << "no seeds found";
}

// Reading texts follows entity references as libxml2 does, so the bound is
// the only difference: compared node by node on a tree that libxml2 built
// with entities (the program's own parse refuses such a document).
TEST(XmlReaders, TextsReadAsLibxml2GivesThem)
{
    const std::string xml = "<!DOCTYPE r [<!ENTITY e \"in <b>entity</b> &amp; &#x20AC;\"><!ENTITY f \"[&e;]\">"
                            "<!ENTITY g \"g &#x20AC;\"><!ENTITY h \"(&g;)\">]>"
                            "<r xmlns:p=\"urn:p\" a=\"1&g;2\" p:q=\"&h;&h;\">t&f;<!-- c --><?pi data?>"
                            "<x><![CDATA[<raw>]]>y&lt;</x><e/>&e;z</r>";
    XmlDocHolder doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "raw.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    XPathContextHolder context(doc);
    XPathObjectHolder nodes("//node() | //@* | //namespace::*", context);
    ASSERT_GT(nodes.nodeCount(), 10);
    std::vector<const xmlNode*> all{reinterpret_cast<const xmlNode*>(doc.get())};
    for (int i = 0; i < nodes.nodeCount(); ++i)
        all.push_back(nodes.node(i));
    for (const xmlNode* node : all) {
        SCOPED_TRACE(node->type);
        xmlChar* expected = xmlNodeGetContent(node);
        EXPECT_EQ(XmlContent::read(node), expected ? reinterpret_cast<const char*>(expected) : "");
        xmlFree(expected);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(nodeText(root), "t[in entity & \xE2\x82\xAC]<raw>y<in entity & \xE2\x82\xAC"
                              "z");
    EXPECT_EQ(nodeAttribute(root, "a"), "1g \xE2\x82\xAC"
                                        "2");
    EXPECT_EQ(nodeAttribute(root, "q"), "(g \xE2\x82\xAC)(g \xE2\x82\xAC)");
    EXPECT_EQ(nodeAttribute(root, "none"), "");
}

// The second wall: however a tree came to hold entities, no text read from
// it grows past XmlContent::MaxTextBytes, and a cut never splits a
// character.
TEST(XmlReaders, TextsStopAtTheirBound)
{
    // 3-byte characters: the bound falls inside one.
    std::string euros;
    for (int i = 0; i < 22000; ++i)
        euros += "\xE2\x82\xAC";
    const std::string xml = "<!DOCTYPE r [<!ENTITY e \"" + euros + "\">]><r a=\"" + entityReferences(100) + "\"><v>" +
                            entityReferences(100) + "</v></r>";
    ASSERT_GT(euros.size() * 100, XmlContent::MaxTextBytes);
    XmlDocHolder doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "raw.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    XPathContextHolder context(doc);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const size_t cut = XmlContent::MaxTextBytes - XmlContent::MaxTextBytes % 3;

    ProtocolLogCapture log;
    const std::string texts[] = {nodeText(root),
                                 nodeAttribute(root, "a"),
                                 XmlContent(root).toString(),
                                 xpathValue("/r/v", context.get()),
                                 xpathAttribute("/r", "a", context.get()),
                                 allNodeTexts("/r/v", context.get()).at(0),
                                 firstNodeContent("/r/@a", context.get()).toString()};
    for (const std::string& text : texts) {
        EXPECT_EQ(text.size(), cut);
        EXPECT_EQ(text.compare(text.size() - 3, 3, "\xE2\x82\xAC"), 0);
    }
    EXPECT_EQ(log.sink().count("cut at " + std::to_string(XmlContent::MaxTextBytes) + " bytes"), std::size(texts));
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

// A password holding "<" turns into markup that libxml2 names in its lines.
// While a scope says the text holds a secret, a line gives where and which
// error only.
TEST(XmlReaders, ErrorLinesOfATextWithASecretGivePositionAndCodeOnly)
{
    const struct
    {
        std::string xml;
        std::vector<std::string> pieces;
    } cases[] = {
        {"<DevicePswChanged><NewPsw>pa<Zq9xTag k7attr='1' k7attr='2'></NewPsw></DevicePswChanged>",
         {"Zq9xTag", "k7attr"}}, // "Attribute … redefined", "Opening and ending tag mismatch: …"
        {"<DevicePswChanged><NewPsw>pa<Zq9xTag</NewPsw></DevicePswChanged>", {"Zq9xTag"}}, // "… Start Tag …"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        {
            // Without the scope the pieces are there to leak.
            ProtocolLogCapture log;
            XmlDocHolder doc(c.xml);
            for (const std::string& piece : c.pieces)
                EXPECT_TRUE(log.sink().contains(piece)) << piece;
        }
        ProtocolLogCapture log;
        {
            const XmlSecretScope scope(true);
            const XmlSecretScope inner(false);
            XmlDocHolder doc(c.xml);
            EXPECT_FALSE(doc);
        }
        ASSERT_FALSE(log.sink().messages().empty());
        for (const std::string& line : log.sink().messages()) {
            EXPECT_EQ(line.rfind("XML error: line 1, column ", 0), 0u) << line;
            EXPECT_NE(line.find(": code "), std::string::npos) << line;
            for (const std::string& piece : c.pieces)
                EXPECT_EQ(line.find(piece), std::string::npos) << line;
        }
    }
    EXPECT_FALSE(XmlSecretScope::active());
}

// A quote opens only where a quoted word can start: libxml2's own "Couldn't"
// is a word, while a quoted name of the document is still left out.
TEST(XmlReaders, ErrorLinesKeepTheApostrophesOfTheirWords)
{
    const struct
    {
        const char* xml;
        const char* line;
    } cases[] = {
        {"<DeliveredEvent><callID a='1'", "XML error: line 1: Couldn't find end of Start Tag callID line 1"},
        {"<r>&unknown;</r>", "XML error: line 1: Entity '...' not defined"},
        {"<r></r", "XML error: line 1: expected '...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ProtocolLogCapture log;
        XmlDocHolder doc{std::string(c.xml)};
        EXPECT_TRUE(log.sink().contains(c.line));
        EXPECT_FALSE(log.sink().contains("unknown"));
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
