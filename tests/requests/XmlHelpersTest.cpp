/*
 * Runs the XML readers, writers and UTF-8 converters on literal and generated texts and compares
 * what comes back and what is logged. A reader test usually parses a text, makes an XPath context
 * over the tree and reads values through it. Log lines are collected by a ProtocolLogCapture
 * created before the calls it watches, and exact line counts show that nothing else was reported.
 * Some tests also build trees with libxml2 directly, either as a reference to compare with or to
 * get a tree with entities that parseXml refuses. Generated documents take their sizes from
 * XmlBounds, XmlInputText and XmlContent, while expected log texts often spell the numbers out, so
 * a changed bound needs both looked at.
 */
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlContent.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XmlInputText.h"
#include "protocol/xml/XmlSecretScope.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/EntityExpansion.h"
#include "support/FixtureFile.h"
#include "support/MarkupVolume.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace {

// The tests rely on its shape: two items of which the first alone has an id, an element without
// content, and text spread over two levels. Adding or moving an element changes expected values in
// several tests.
const char* const kAnswer = "<r a=\"1\"><item id=\"x\">one</item><item>two</item>"
                            "<empty/><nested><inner>deep<b>er</b></inner></nested></r>";

// A miss returns an empty text in three cases that the log tells apart: nothing selected, a first
// node that is no element, and an expression that does not compile.
TEST(XmlReaders, XpathValueReadsFirstElementAndLogsEachKindOfMiss)
{
    ProtocolLogCapture log;
    XmlDocument p(kAnswer);
    ASSERT_TRUE(p.doc());
    ASSERT_TRUE(p.context());

    EXPECT_EQ(xpathValue("/r/item", p.context().get()), "one");
    // The value of an element joins the texts of its descendants in document order: "deep" and the
    // "er" of the inner b.
    EXPECT_EQ(xpathValue("/r/nested/inner", p.context().get()), "deeper");
    // A present but empty element reads as empty without a line.
    EXPECT_EQ(xpathValue("/r/empty", p.context().get()), "");
    // Checked before the misses below, because the log keeps collecting until the end of the test.
    EXPECT_TRUE(log.sink().messages().empty());

    EXPECT_EQ(xpathValue("/r/missing", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value for node=/r/missing"));
    EXPECT_EQ(xpathValue("/r/@a", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value is not node=/r/@a"));
    // A predicate needs a step before it, so this expression fails to compile and never reaches
    // the tree.
    EXPECT_EQ(xpathValue("/r/[", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find value=/r/["));
}

// Same three kinds of miss as for xpathValue, but each with words of its own. An element that is
// there and merely lacks the attribute is no miss, so callers that need to tell the two apart have
// to look at the log.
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
    // The path selects the character data inside the items. A text node cannot carry attributes,
    // so it counts as the wrong kind of node.
    EXPECT_EQ(xpathAttribute("/r/item/text()", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute is not node=/r/item/text()"));
    EXPECT_EQ(xpathAttribute("((", "id", p.context().get()), "");
    EXPECT_TRUE(log.sink().contains("Can't find attribute=(("));

    // An empty path gives an empty value; a path that is given reads as it does through
    // xpathValue.
    EXPECT_EQ(xpathValueOrEmpty("", p.context().get()), "");
    EXPECT_EQ(xpathValueOrEmpty("/r/item", p.context().get()), "one");
}

// The readers take a null node and answer with an empty text or null, so the result of a failed
// search can be passed straight on.
TEST(XmlReaders, NodeReadersAndSiblingSearch)
{
    XmlDocument p(kAnswer);
    XPathObjectHolder root("/r", p.context());
    // The node is part of the tree of p and must not be used after p is gone.
    xmlNodePtr r = root.node(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(childText(r, "item"), "one");
    EXPECT_EQ(childText(r, "nothing"), "");
    EXPECT_EQ(childText(nullptr, "item"), "");
    EXPECT_EQ(nodeAttribute(r, "a"), "1");
    EXPECT_EQ(nodeAttribute(r, "b"), "");
    EXPECT_EQ(nodeAttribute(nullptr, "a"), "");
    EXPECT_EQ(nodeText(nullptr), "");

    // The search looks at the node it is given before moving to the siblings. To find the second
    // item it therefore has to start at the next pointer of the first; started at the first, it
    // would return that one again.
    xmlNodePtr second = findNodeByName(findNodeByName(r->children, "item")->next, "item");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(nodeText(second), "two");
    EXPECT_EQ(findNodeByName(r->children, "absent"), nullptr);
    EXPECT_EQ(findNodeByName(nullptr, "item"), nullptr);

    // Character data is named "text" by libxml2.
    XmlDocument mixed("<m>loose<text>element</text></m>");
    XPathObjectHolder m("/m", mixed.context());
    // The text "loose" comes before the element, so the search by name alone stops there. Code
    // that wants the element has to call findElementByName.
    xmlNodePtr hit = findNodeByName(m.node(0)->children, "text");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->type, XML_TEXT_NODE);

    // Only elements: blanks, character data and comments never match.
    XmlDocument spaced("<m>\n  <!--text--><text>first</text>loose<text>second</text></m>");
    XPathObjectHolder s("/m", spaced.context());
    // The children are a run of blanks, a comment, the first text element, "loose" and the second
    // one. The search passes the first two and stops at the third.
    xmlNodePtr element = findElementByName(s.node(0)->children, "text");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->type, XML_ELEMENT_NODE);
    EXPECT_EQ(nodeText(element), "first");
    // libxml2 names comment nodes "comment", so a search by name alone would have found one here.
    EXPECT_EQ(findElementByName(s.node(0)->children, "comment"), nullptr);
    EXPECT_EQ(findElementByName(nullptr, "text"), nullptr);
    EXPECT_EQ(findElementByName(s.node(0)->children, nullptr), nullptr);
}

// Takes a text and parses it on its own. False means that no element was selected, whether the
// path missed, hit an attribute or the text did not parse; the result does not say which.
TEST(XmlReaders, ElementExistsOnlyForParsedElements)
{
    EXPECT_TRUE(xmlElementExists("<AssignDeviceResponse/>", "/AssignDeviceResponse"));
    EXPECT_FALSE(xmlElementExists("<Other/>", "/AssignDeviceResponse"));
    EXPECT_FALSE(xmlElementExists("<a b=\"1\"/>", "/a/@b"));
    EXPECT_FALSE(xmlElementExists("not xml", "/a"));
    EXPECT_FALSE(xmlElementExists("", "/a"));
}

// The holder tells two things apart. It is true when the expression was evaluated, even if it
// selected nothing, and false when there was no context to evaluate it in. Callers that want a
// node still have to check the count or the pointer.
TEST(XmlReaders, ObjectHolderGuardsEmptyAndNonNodeResults)
{
    XmlDocument p(kAnswer);
    XPathObjectHolder none("/r/none", p.context());
    EXPECT_TRUE(none);
    EXPECT_EQ(none.nodeCount(), 0);
    EXPECT_EQ(none.node(0), nullptr);
    // The result is a number and has no node set, so the count is 0 although the expression
    // succeeded.
    XPathObjectHolder number("count(/r/item)", p.context());
    EXPECT_EQ(number.nodeCount(), 0);
    XPathObjectHolder two("/r/item", p.context());
    EXPECT_EQ(two.nodeCount(), 2);
    // With two nodes the valid indexes are 0 and 1. One below and one past them give null instead
    // of reading outside the set.
    EXPECT_EQ(two.node(-1), nullptr);
    EXPECT_EQ(two.node(2), nullptr);

    // The failure passes down the chain: no document gives no context, and no context gives no
    // result. Each holder can be built from a failed one, so a caller may test the last one alone.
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

// forEachNode returns false when the callback asked to stop and true otherwise. True therefore
// does not mean that anything was visited.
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
    // The root has four child elements. The callback answers false once it holds two texts, so the
    // walk ends after the second item and the empty and nested elements are not visited.
    EXPECT_FALSE(forEachNode("/r/*", context, [&seen](xmlNodePtr node) {
        seen.push_back(nodeText(node));
        return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));

    EXPECT_EQ(firstNodeContent("/r/nested", context).toString(), "deeper");
    EXPECT_EQ(firstNodeContent("/r/@a", context).toInt64(), 1);
    EXPECT_EQ(firstNodeContent("/r/none", context).toString(), "");
    // The union comes back in document order, not in the order of its parts; b lies inside nested,
    // behind both items.
    EXPECT_EQ(allNodeTexts("//item | //b", context), (std::vector<std::string>{"one", "two", "er"}));
    EXPECT_TRUE(allNodeTexts("/r/none", context).empty());
    // Placed before the expressions that do not compile, so that it speaks for the valid ones
    // alone.
    EXPECT_TRUE(log.sink().messages().empty());
    // An expression that does not compile selects nothing.
    EXPECT_TRUE(forEachNode("/r/[", context, collect));
    EXPECT_EQ(firstNodeContent("/r/[", context).toInt64(), 0);
    EXPECT_TRUE(allNodeTexts("/r/[", context).empty());
}

// The children are the text "item", a comment with the same word, the element item and the element
// Item. The first two must fail although libxml2 names them "text" and "comment", and the last one
// fails because names are compared with their case.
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

// Conversion reads the leading number and ignores what follows, so 12ab gives 12. One past the
// largest 64-bit value gives 0, not the nearest limit. Since 0 also stands for no digits, an empty
// element or a null node, a caller that must tell these apart has to look at toString, which keeps
// the text.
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
        {"a declaration after a comment", "<!-- a --><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"},
        // Refused at "[", before the declarations that never end are read.
        {"declarations that never end", "<!DOCTYPE r [<!ENTITY e \"" + std::string(1 << 20, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        EXPECT_EQ(parseXml(c.xml), nullptr);
        EXPECT_FALSE(XmlDocument(c.xml));
        EXPECT_FALSE(xmlElementExists(c.xml, "/r"));
        // Starts with the opposite of the expected answer, so the check below proves that the call
        // has set it.
        bool declaresType = false;
        EXPECT_EQ(parseXml(c.xml.data(), c.xml.size(), "UTF-8", &declaresType), nullptr);
        EXPECT_TRUE(declaresType);
        // One line per refusal and nothing else: no declaration was read.
        EXPECT_EQ(log.sink().count("the document declares a document type; refused unread"), 4u);
        // Four calls parse the text: parseXml, XmlDocument, xmlElementExists and the overload that
        // takes bytes. Four lines in total mean one for each and none from libxml2.
        EXPECT_EQ(log.sink().messages().size(), 4u);
    }

    // The words in a comment or character data declare nothing.
    for (const std::string xml :
         {"<r><!-- <!DOCTYPE r [<!ENTITY e 'x'>]> -->ok</r>", "<r><![CDATA[<!DOCTYPE r>]]></r>"}) {
        SCOPED_TRACE(xml);
        // Starts as true here, for the call must write false when no type is declared and not
        // leave the variable alone.
        bool declaresType = true;
        const XmlDocHolder doc(parseXml(xml.data(), xml.size(), nullptr, &declaresType));
        EXPECT_TRUE(doc);
        EXPECT_FALSE(declaresType);
    }
}

std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// " xmlns:p0=\"urn:0\" ...": count declarations with prefixes of their own.
std::string namespaceList(size_t count)
{
    // Counts on across calls, so that lists made separately share no prefix: a list of two holds
    // p0 and p1 and the next one begins at p2. Where repeated() copies one list, the prefixes do
    // recur, and each copy still counts as a declaration.
    static size_t next = 0;
    std::string list;
    for (size_t i = 0; i < count; ++i, ++next)
        list += " xmlns:p" + std::to_string(next) + "=\"urn:" + std::to_string(next) + "\"";
    return list;
}

// A UTF-8 text in another encoding, through libxml2's own converter.
std::string encoded(const std::string& utf8, const char* encoding)
{
    // Without a converter for the encoding the result is an empty text, which makes a test
    // document wrong rather than ending the program.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (!handler)
        return {};
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
    // The converter may take the input in pieces and removes from the buffer what it has used. The
    // loop ends when nothing is left, on an error, or when a call has used nothing; without that
    // last test it would never end on input that cannot advance.
    for (int left = xmlBufferLength(in); left > 0; left = xmlBufferLength(in)) {
        if (xmlCharEncOutFunc(handler, out, in) < 0 || xmlBufferLength(in) == left)
            break;
    }
    // Built with an explicit length because UTF-16 text is full of NUL bytes, at which a C string
    // would end.
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(out)), static_cast<size_t>(xmlBufferLength(out)));
    xmlBufferFree(in);
    xmlBufferFree(out);
    xmlCharEncCloseFunc(handler);
    return text;
}

// Looks at the root element alone. Namespace declarations are not counted, since libxml2 keeps
// them in a list apart from the attributes. A document without a root gives 0.
size_t attributeCount(const xmlDoc* doc)
{
    size_t count = 0;
    const xmlNode* root = xmlDocGetRootElement(doc);
    for (const xmlAttr* attribute = root ? root->properties : nullptr; attribute; attribute = attribute->next)
        ++count;
    return count;
}

// libxml2 compares the attributes of a start tag pair by pair and makes a
// node of every element, attribute, comment, instruction and CDATA section:
// a document past either bound is refused before libxml2 reads a byte of it.
// What libxml2 does not read as markup does not count; what it may read as
// markup, also after an error, does.
TEST(XmlReaders, MarkupPastItsBoundsIsRefusedUnread)
{
    const size_t bound = XmlBounds::MaxAttributesPerTag;
    const size_t nodes = XmlBounds::MaxNodes;
    const std::string manyAttributes = attributeList(bound + 1);
    // The expected lines spell out 256, 100000 and 32, while the documents are sized from
    // XmlBounds. A changed bound has to be changed here as well.
    const char* const tooMany = "XML error: line 1: a start tag carries more than 256 attributes; refused unread";
    const char* const tooLarge =
        "XML error: line 1: the document holds more than 100000 elements, attributes and other nodes; refused unread";
    // Ends at the bracket because the reason that follows differs from case to case; the
    // comparison below takes these texts as beginnings of the line.
    const char* const notWellFormed = "XML error: line 1: the document is not well-formed (";
    const char* const tooManyNamespaces = "XML error: line 1: the document declares more than 32 namespaces; refused "
                                          "unread";
    // Exactly as many attributes as allowed. Each value holds double quotes, an equals sign and a
    // closing bracket, so a count that mistook them for markup would go over the bound or end the
    // tag early.
    std::string singleQuoted;
    for (size_t i = 0; i < bound; ++i)
        singleQuoted += " a" + std::to_string(i) + "='\"=>\"'";
    std::string blanks;
    for (size_t i = 0; i <= bound; ++i)
        blanks += "\n a" + std::to_string(i) + " =\t\"" + std::to_string(i) + "\"";
    // The loop runs up to and including the bound and so writes 33 declarations. That is far below
    // the 256 attributes of a tag, which leaves the namespace bound as the one to refuse it.
    std::string namespaces;
    for (size_t i = 0; i <= XmlBounds::MaxNamespaceDeclarations; ++i)
        namespaces += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    // The node counts include the root. 50000 elements with one attribute each make 100001 nodes
    // with it, one too many, and so do 100000 comments. 99999 elements plus the root are just at
    // the bound, and their end tags add nothing. For namespaces, 16 nested elements with two
    // declarations each make 32, and a default declaration on the root makes 33.
    const struct
    {
        const char* name;
        std::string xml;
        const char* refusal; // null: read
    } cases[] = {
        {"attributes at the bound", "<r" + attributeList(bound) + "/>", nullptr},
        {"one under the bound", "<r" + attributeList(bound - 1) + "></r>", nullptr},
        {"one over the bound", "<r" + manyAttributes + "/>", tooMany},
        {"over on an inner element", "<r><x/><y" + manyAttributes + "></y></r>", tooMany},
        {"'=', '>' and the other quote inside values", "<r" + attributeList(bound, "a=b>c'd=>") + "/>", nullptr},
        {"'\"', '=' and '>' inside single quotes", "<r" + singleQuoted + "/>", nullptr},
        {"attributes spread over many tags", "<r>" + repeated("<e a='1' b='2'/>", 2 * bound) + "</r>", nullptr},
        {"'=' in text", "<r" + attributeList(bound) + ">" + std::string(4 * bound, '=') + "</r>", nullptr},
        {"values with '>' do not end the tag", "<r" + attributeList(bound + 1, ">") + "/>", tooMany},
        {"blanks and line breaks around '='", "<r" + blanks + "/>", tooMany},
        {"namespace declarations", "<r" + namespaces + "/>", tooManyNamespaces},
        {"an XML declaration before the root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r" + manyAttributes + "/>",
         tooMany},
        {"a tag in a comment", "<r><!-- <x" + attributeList(4 * bound) + "/> --></r>", nullptr},
        {"a tag in a CDATA section", "<r><![CDATA[<x" + attributeList(4 * bound) + "/>]]></r>", nullptr},
        {"a tag in a processing instruction", "<?pi <x" + attributeList(4 * bound) + "/> ?><r/>", nullptr},
        // Quotes and markup characters outside tags open no value.
        {"quotes in a comment, a CDATA section, an instruction and text",
         "<?xml version=\"1.0\"?><r><!-- \" --><![CDATA[ ' <x a=\"]]><?pi ' a=\"?>\"'= > <x" + attributeList(bound) +
             "/></r>",
         nullptr},
        {"a tag after an end tag", "<r>" + repeated("<x></x>", 10) + "<x" + manyAttributes + "/></r>", tooMany},
        // Cases libxml2 reported and then read on as markup: not well-formed.
        {"a tag after a broken end tag", "<r><x></x <y" + manyAttributes + "/></r>", notWellFormed},
        {"a tag after a broken declaration", "<?xml version=\"1.0\" junk><r" + manyAttributes + "/> ?>", notWellFormed},
        {"'<?' without a target", "<r><? <x" + manyAttributes + "/> ?></r>", notWellFormed},
        {"a control character in a comment", "<r><!-- \x01 <x" + manyAttributes + "/> --></r>", notWellFormed},
        {"U+FFFE in a comment", "<r><!-- \xEF\xBF\xBE <x" + manyAttributes + "/> --></r>", notWellFormed},
        {"a control character in a CDATA section", "<r><![CDATA[ \x02 <x" + manyAttributes + "/> ]]></r>",
         notWellFormed},
        {"U+FFFE after a target", "<r><?pi\xEF\xBF\xBE <x" + manyAttributes + "/> ?></r>", notWellFormed},
        {"a target that starts with a letter beyond ASCII", "<r><?\xC3\xA9t\xC3\xA9 <x" + manyAttributes + "/> ?></r>",
         nullptr},
        {"a target that starts with no letter", "<r><?\xC3\x97 <x" + manyAttributes + "/> ?></r>", notWellFormed},
        {"a target that is no UTF-8", "<r><?\xC3 <x" + manyAttributes + "/> ?></r>", notWellFormed},
        // libxml2 2.9 steps over a comment's dashes two at a time: after
        // "--->" it reads on, and what follows may be markup.
        {"a comment that ends in '--->'", "<r><!--a---><![CDATA[--><x" + manyAttributes + "/>]]></r>", notWellFormed},
        {"'--' inside a comment", "<r><!-- a -- b --><x" + manyAttributes + "/></r>", notWellFormed},
        {"'--' inside a short comment", "<r><!--a--b-->" + namespaceList(33) + "</r>", notWellFormed},
        {"empty comments", "<r>" + repeated("<!---->", 3 * bound) + "<!-- - -->" + "</r>", nullptr},
        {"namespaces at their bound, nested", repeated("<e" + namespaceList(2) + ">", 16) + repeated("</e>", 16),
         nullptr},
        {"one declaration over, nested",
         "<r xmlns=\"urn:d\">" + repeated("<e" + namespaceList(2) + ">", 16) + repeated("</e>", 16) + "</r>",
         tooManyNamespaces},
        {"default declarations count",
         "<r>" + repeated("<e xmlns=\"urn:d\"/>", XmlBounds::MaxNamespaceDeclarations + 1) + "</r>", tooManyNamespaces},
        {"a prefix at its bound", "<r xmlns:" + std::string(XmlBounds::MaxNamespacePrefixBytes, 'p') + "=\"urn:p\"/>",
         nullptr},
        {"a prefix over its bound",
         "<r><e xmlns:" + std::string(XmlBounds::MaxNamespacePrefixBytes + 1, 'p') + "=\"urn:p\"/></r>",
         "XML error: line 1: the document declares a namespace prefix longer than 32 bytes; refused unread"},
        {"a long 'xmlns:' name in text and comments declares nothing",
         "<r>xmlns:" + std::string(200, 'p') + "<!-- xmlns:" + std::string(200, 'p') + "=\"\" --></r>", nullptr},
        {"'xmlns' in text and values is no declaration",
         "<r a=\"" + repeated("xmlns ", 40) + "\" xmlnsx=\"1\">" + repeated("xmlns:p=\"\" ", 40) + "</r>", nullptr},
        {"a comment past libxml2's text bound", "<r><!--" + std::string(10000001, 'x') + "--></r>",
         "XML error: line 1: a comment, CDATA section or processing instruction is longer than 10000000 bytes; "
         "refused unread"},
        {"elements at the bound", manyElements("r", nodes), nullptr},
        {"one element over", manyElements("r", nodes + 1), tooLarge},
        {"elements and their attributes", "<r>" + repeated("<e a=''/>", nodes / 2) + "</r>", tooLarge},
        {"comments", "<r>" + repeated("<!---->", nodes) + "</r>", tooLarge},
        {"end tags do not count", "<r>" + repeated("<e></e>", nodes - 1) + "</r>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        const XmlDocHolder doc(parseXml(c.xml));
        // The bytes overload gives what it refused in words.
        std::string refusal = "stale";
        // The variable holds another text before the call, so an empty one after a successful read
        // shows that the call clears it.
        const XmlDocHolder bytes(parseXml(c.xml.data(), c.xml.size(), nullptr, nullptr, &refusal));
        if (!c.refusal) {
            EXPECT_TRUE(doc);
            EXPECT_TRUE(bytes);
            EXPECT_EQ(refusal, "");
            // The streamed part is evaluated when the check fails, and then there is at least one
            // line for front() to return.
            EXPECT_TRUE(log.sink().messages().empty()) << log.sink().messages().front();
            continue;
        }
        EXPECT_FALSE(doc);
        EXPECT_FALSE(bytes);
        // The log line is built from the words the bytes overload returned. Finding it twice shows
        // that both overloads log the same line and that the returned words are the logged ones.
        const std::string line = "XML error: line 1: " + refusal + "; refused unread";
        // Searching backwards from position 0 can match at the very start alone, so this tests
        // that the line begins with the expected text.
        EXPECT_EQ(line.rfind(c.refusal, 0), 0u) << line;
        EXPECT_EQ(log.sink().count(line), 2u);
        EXPECT_EQ(log.sink().messages().size(), 2u);
    }

    // The line is that of the refused markup.
    ProtocolLogCapture log;
    EXPECT_EQ(parseXml("<r>\n<x/>\n\n<y" + manyAttributes + "/></r>"), nullptr);
    EXPECT_TRUE(log.sink().contains("XML error: line 4: a start tag carries more than 256 attributes"));
}

// The check reads what libxml2 reads. A document in another encoding is
// decoded first, and libxml2 reads the decoded text: in the bytes, '<', '='
// or a quote may be written otherwise, or be half of another character.
TEST(XmlReaders, MarkupInOtherEncodingsCountsAsLibxml2ReadsIt)
{
    const size_t bound = XmlBounds::MaxAttributesPerTag;
    // Builds the document for a given number of attributes, so that each encoding is tried once at
    // the bound and once with one attribute more.
    const auto root = [](size_t attributes) { return "<r" + attributeList(attributes) + "/>"; };
    const struct
    {
        const char* name;
        std::function<std::string(size_t)> document;
        const char* encoding;
    } cases[] = {
        {"UTF-16LE with a byte-order mark", [&](size_t n) { return "\xFF\xFE" + encoded(root(n), "UTF-16LE"); },
         nullptr},
        {"UTF-16BE declared, without a mark",
         [&](size_t n) { return encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + root(n), "UTF-16BE"); },
         nullptr},
        {"UTF-16LE given by the caller", [&](size_t n) { return encoded(root(n), "UTF-16LE"); }, "UTF-16LE"},
        {"EBCDIC declared",
         [&](size_t n) { return encoded("<?xml version=\"1.0\" encoding=\"IBM037\"?>" + root(n), "IBM037"); }, nullptr},
        {"UTF-7 with '=' and the quotes in base64",
         [](size_t n) {
             // The Base64 run decodes to the UTF-16 units 003D 0022 0022, an equals sign and two
             // quotes. None of the three is visible in the raw bytes, so a count made before
             // decoding would miss these attributes.
             std::string list;
             for (size_t i = 0; i < n; ++i)
                 list += " a" + std::to_string(i) + "+AD0AIgAi-"; // a0=""
             return "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r" + list + "/>";
         },
         nullptr},
        {"ISO-2022-JP with a quote and '>' inside a two-byte character",
         [](size_t n) {
             // Between the two escape sequences the bytes 22 and 3e are the halves of one
             // character, though they look like a quote and a closing bracket. The attribute v
             // takes one place of the n, so the list adds n - 1.
             return "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r v=\"\x1b$B\x22\x3e\x1b(B\"" +
                    attributeList(n - 1) + "/>";
         },
         nullptr},
        {"ISO-8859-1 declared",
         [](size_t n) { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r" + attributeList(n, "\xE9") + "/>"; },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string atBound = c.document(bound);
        ASSERT_FALSE(atBound.empty());
        const XmlDocHolder read(parseXml(atBound.data(), atBound.size(), c.encoding));
        ASSERT_TRUE(read);
        // Counts in the tree libxml2 built, which shows that the document at the bound has as many
        // attributes after decoding as it was meant to have.
        EXPECT_EQ(attributeCount(read.get()), bound);
        // Created after the first parse, so the single line expected below comes from the document
        // that is one over.
        ProtocolLogCapture log;
        const std::string over = c.document(bound + 1);
        EXPECT_EQ(parseXml(over.data(), over.size(), c.encoding), nullptr);
        EXPECT_EQ(log.sink().count("a start tag carries more than 256 attributes; refused unread"), 1u);
    }
}

// Decoding first changes nothing of what a document in another encoding
// reads as: the same tree, or the same failure, as libxml2 alone.
TEST(XmlReaders, DocumentsInOtherEncodingsReadAsLibxml2ReadsThem)
{
    const std::string body = "<r a=\"M\xC3\xBCnster &amp; \xE2\x82\xAC\">Z\xC3\xBCrich<x>\xE6\x9D\xB1</x></r>";
    // Holds no character outside ISO-8859-1, so it can be written in the encodings that lack the
    // euro sign or the Chinese character of the other text.
    const std::string latin = "<r a=\"M\xC3\xBCnster\">Z\xC3\xBCrich</r>";
    const struct
    {
        const char* name;
        std::string xml;
        const char* encoding;
    } cases[] = {
        {"UTF-8", body, nullptr},
        {"UTF-8 with a mark and a declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body,
         nullptr},
        {"UTF-16LE with a mark", "\xFF\xFE" + encoded(body, "UTF-16LE"), nullptr},
        {"UTF-16BE with a mark, declared",
         "\xFE\xFF" + encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, "UTF-16BE"), nullptr},
        {"UTF-16LE without a mark, declared", encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16LE"),
         nullptr},
        {"UTF-16LE without a mark or declaration", encoded(body, "UTF-16LE"), nullptr},
        {"UTF-16LE given", encoded(body, "UTF-16LE"), "UTF-16LE"},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + encoded(latin, "ISO-8859-1"),
         nullptr},
        {"ISO-8859-1 given", encoded(latin, "ISO-8859-1"), "ISO-8859-1"},
        {"windows-1252 declared", "<?xml version='1.0' encoding='windows-1252'?>" + encoded(body, "windows-1252"),
         nullptr},
        {"EBCDIC declared", encoded("<?xml version=\"1.0\" encoding=\"IBM037\"?>" + latin, "IBM037"), nullptr},
        {"ISO-2022-JP declared", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>" + encoded(body, "ISO-2022-JP"),
         nullptr},
        {"UTF-16 declared in single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, nullptr},
        {"UTF-8 given against a declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, "UTF-8"},
        {"an encoding libxml2 has no converter for", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?>" + body,
         nullptr},
        {"a declared UTF-7 text", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-r a+AD0AIg-1+ACI-/+AD4-", nullptr},
        // Decoded a piece at a time: characters and shifts across the pieces.
        {"TIS-620 declared, many pieces",
         "<?xml version=\"1.0\" encoding=\"TIS-620\"?><r a=\"\xA1\">" + std::string(300000, '\xA1') + "</r>", nullptr},
        {"UTF-16LE, surrogate pairs across the pieces",
         "\xFF\xFE" + encoded("<r a=\"1\">x" + repeated("\xF0\x9F\x98\x80", 50000) + "</r>", "UTF-16LE"), nullptr},
        {"ISO-2022-JP, shifts across the pieces",
         "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>" +
             encoded("<r a=\"\xE6\x9D\xB1\">" + repeated("\xE6\x9D\xB1 a ", 40000) + "</r>", "ISO-2022-JP"),
         nullptr},
        {"UTF-16LE broken after the first piece",
         "\xFF\xFE" + encoded("<r>" + std::string(100000, 'x'), "UTF-16LE") + std::string("\x00\xDC", 2) +
             encoded("</r>", "UTF-16LE"),
         nullptr},
    };
    // Reduces a tree to the name of the root, its text and its attribute a, which is enough to
    // show a wrongly decoded character. A failed parse becomes a text of its own, so two failures
    // compare as equal and a failure never equals a tree.
    const auto digest = [](const xmlDoc* doc) {
        if (!doc)
            return std::string("(none)");
        const xmlNode* root = xmlDocGetRootElement(doc);
        return std::string(reinterpret_cast<const char*>(root->name)) + "|" + nodeText(root) + "|" +
               nodeAttribute(root, "a");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.xml.empty());
        // The reference: libxml2 reads the raw bytes and decodes them itself. The expected result
        // is whatever it makes of them, so a row does not say whether its document can be read.
        const XmlDocHolder alone(
            xmlReadMemory(c.xml.data(), static_cast<int>(c.xml.size()), "dummy.xml", c.encoding, XML_PARSE_NONET));
        const XmlDocHolder read(parseXml(c.xml.data(), c.xml.size(), c.encoding));
        EXPECT_EQ(digest(read.get()), digest(alone.get()));
    }
}

// Bytes that are no text in their encoding are refused with one line, as
// libxml2 alone would fail them, at the first bytes the converter refuses;
// so is a text that would take more than its bound once decoded.
TEST(XmlReaders, ADocumentNotValidInItsEncodingIsRefusedUnread)
{
    // The first four bytes are an opening bracket in little-endian UCS-4, by which the encoding is
    // recognised without a declaration. The bytes ff that follow form no character in it. The
    // length is given because the literal holds NULs.
    std::string ucs4("<\0\0\0", 4);
    ucs4 += std::string(16 << 20, '\xFF');
    const struct
    {
        const char* name;
        std::string xml;
        const char* line;
    } cases[] = {
        {"a byte past ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r>\xE9</r>",
         "XML error: line 2: the document is not valid US-ASCII; refused unread"},
        // The converter skips four bytes a call and goes on.
        {"16 MiB that are no UCS-4", ucs4,
         "XML error: line 1: the document is not valid ISO-10646-UCS-4; refused unread"},
        {"Thai text past the bound once decoded",
         "<?xml version=\"1.0\" encoding=\"TIS-620\"?><r>" + std::string(9 << 20, '\xA1') + "</r>",
         "XML error: line 1: the document takes more than 24 MiB once decoded from TIS-620; refused unread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        EXPECT_EQ(parseXml(c.xml), nullptr);
        EXPECT_EQ(log.sink().count(c.line), 1u) << (log.sink().messages().empty() ? "" : log.sink().messages().front());
        EXPECT_EQ(log.sink().messages().size(), 1u);
    }
    // Just under the bound is read (in several elements: libxml2 takes at
    // most 10 MB of text in one node).
    const std::string under =
        "<?xml version=\"1.0\" encoding=\"TIS-620\"?><r>" +
        repeated("<x>" + std::string(XmlInputText::MaxDecodedBytes / 24 - 100, '\xA1') + "</x>", 8) + "</r>";
    // Each of the 8 elements has a 24th of the bound, less 100, in characters of three bytes.
    // Together they come to the bound less 2400 bytes, which leaves room for the tags. With 24 MiB
    // one element holds about 3.1 MB, well under what libxml2 takes in one node.
    EXPECT_TRUE(XmlDocHolder(parseXml(under)));
}

// The fuzz targets' hostile seeds are refused before libxml2 reads them,
// each with one line.
TEST(XmlReaders, EveryHostileSeedIsRefused)
{
    // Counted because the loops would pass without a single check if the folders were empty. A
    // folder that does not exist makes the directory iterator throw.
    size_t seeds = 0;
    for (const char* folder : {"events", "requests", "config"}) {
        const std::filesystem::path path = std::filesystem::path(QUORVAN_TEST_DATA_DIR) / "hostile" / folder;
        // Every entry of the folder is taken as a seed, without a look at its name or ending. A
        // document that parses, or a note about the files, must not be put there.
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            SCOPED_TRACE(entry.path().string());
            const std::string name = entry.path().filename().string();
            const std::string text = fixtureFile(std::string("hostile/") + folder + "/" + name);
            ProtocolLogCapture log;
            EXPECT_EQ(parseXml(text.data(), text.size(), nullptr), nullptr);
            EXPECT_EQ(log.sink().count("; refused unread"), 1u);
            // Together with the count above this means that the refusal is the whole report and
            // libxml2 added nothing.
            EXPECT_EQ(log.sink().messages().size(), 1u);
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
    // The entities build on each other: h puts g in brackets and f does the same with e. So the
    // two references in q read as "(g €)(g €)". The comment and the instruction stand between
    // texts of the root and must not show up in its content.
    const std::string xml = "<!DOCTYPE r [<!ENTITY e \"in <b>entity</b> &amp; &#x20AC;\"><!ENTITY f \"[&e;]\">"
                            "<!ENTITY g \"g &#x20AC;\"><!ENTITY h \"(&g;)\">]>"
                            "<r xmlns:p=\"urn:p\" a=\"1&g;2\" p:q=\"&h;&h;\">t&f;<!-- c --><?pi data?>"
                            "<x><![CDATA[<raw>]]>y&lt;</x><e/>&e;z</r>";
    // Read without the option that replaces entities, so the references stay in the tree as nodes
    // and the readers have to follow them.
    XmlDocHolder doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "raw.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    XPathContextHolder context(doc);
    XPathObjectHolder nodes("//node() | //@* | //namespace::*", context);
    ASSERT_GT(nodes.nodeCount(), 10);
    // The document node is added by hand because the expression selects children, attributes and
    // namespaces, and the document is none of these.
    std::vector<const xmlNode*> all{reinterpret_cast<const xmlNode*>(doc.get())};
    for (int i = 0; i < nodes.nodeCount(); ++i)
        all.push_back(nodes.node(i));
    // The list also holds namespace nodes, which in libxml2 are a smaller structure that shares
    // the position of the type field with xmlNode. Other fields must not be read here before the
    // type is known.
    for (const xmlNode* node : all) {
        SCOPED_TRACE(node->type);
        // libxml2 hands over a copy that has to be released with xmlFree. It may be null for a
        // node without content, which here counts as an empty text.
        xmlChar* expected = xmlNodeGetContent(node);
        EXPECT_EQ(XmlContent::read(node), expected ? reinterpret_cast<const char*>(expected) : "");
        xmlFree(expected);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(nodeText(root), "t[in entity & \xE2\x82\xAC]<raw>y<in entity & \xE2\x82\xAC"
                              "z");
    // The literal is split before the 2, which would otherwise be read as one more digit of the
    // hexadecimal escape.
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
    // One entity has 66000 bytes and 100 references make 6600000. If the bound were raised past
    // that, nothing would be cut and the test would say nothing, so it stops here.
    ASSERT_GT(euros.size() * 100, XmlContent::MaxTextBytes);
    XmlDocHolder doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "raw.xml", nullptr, XML_PARSE_NONET));
    ASSERT_TRUE(doc);
    XPathContextHolder context(doc);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // The longest run of whole 3-byte characters that fits: a bound of 1000 would give 999.
    const size_t cut = XmlContent::MaxTextBytes - XmlContent::MaxTextBytes % 3;

    ProtocolLogCapture log;
    // Seven ways to the same text, through nodes, attributes, XPath values and lists. Each must
    // cut by itself, for a caller may use any one of them.
    const std::string texts[] = {nodeText(root),
                                 nodeAttribute(root, "a"),
                                 XmlContent(root).toString(),
                                 xpathValue("/r/v", context.get()),
                                 xpathAttribute("/r", "a", context.get()),
                                 allNodeTexts("/r/v", context.get()).at(0),
                                 firstNodeContent("/r/@a", context.get()).toString()};
    for (const std::string& text : texts) {
        EXPECT_EQ(text.size(), cut);
        // The last three bytes are a whole euro sign, so the cut lies between two characters.
        EXPECT_EQ(text.compare(text.size() - 3, 3, "\xE2\x82\xAC"), 0);
    }
    // One line per reading, so the log shows that a value is incomplete even where the caller
    // cannot see it.
    EXPECT_EQ(log.sink().count("cut at " + std::to_string(XmlContent::MaxTextBytes) + " bytes"), std::size(texts));
}

TEST(XmlReaders, ParserErrorsGoToProtocolLogNotStderr)
{
    ProtocolLogCapture log;
    // Starts before the first parse of the test, because libxml2 writes its messages to stderr
    // unless a handler is set. The capture covers a broken document as well as an expression that
    // does not compile.
    testing::internal::CaptureStderr();
    XmlDocHolder doc("this is no <xml");
    XmlDocument p("<a/>");
    // The value is of no interest here; the call is made for the error that compiling the
    // expression raises.
    xpathValue("/a/[", p.context().get());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(doc);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(log.sink().contains("XML error"));
}

// libxml2 stops at its first fatal error, and a document writes at most ten
// of its reports and then one count, however many the frame could raise.
TEST(XmlReaders, ADocumentWritesAFewReportLinesThenOneCount)
{
    const std::string countLine = "XML error: ... and ";
    const struct
    {
        const char* name;
        std::string xml;
        bool read;
        // Zero means that the number is not fixed, and then between 1 and 10 lines are accepted.
        // The 11 of the long case are ten reports and the count. Its 90000 elements stay below the
        // bound on nodes, so the document is read and not refused.
        size_t lines;
        bool counted;
    } cases[] = {
        {"a run of '&', each a fatal error", "<r>" + std::string(100000, '&') + "</r>", false, 1, false},
        {"a fatal error, then undefined prefixes", "<r>&" + repeated("<p:e/>", 1000) + "</r>", false, 1, false},
        {"an undefined prefix on every element", "<r>" + repeated("<p:e/>", 90000) + "</r>", true, 11, true},
        {"a few undefined prefixes", "<r><p:e/><p:e/></r>", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolLogCapture log;
        const XmlDocHolder doc(parseXml(c.xml));
        EXPECT_EQ(static_cast<bool>(doc), c.read);
        const std::vector<std::string> lines = log.sink().messages();
        ASSERT_FALSE(lines.empty());
        if (c.lines)
            EXPECT_EQ(lines.size(), c.lines);
        else
            EXPECT_LE(lines.size(), 10u);
        EXPECT_EQ(log.sink().count(countLine), c.counted ? 1u : 0u);
        // The count has to be the last line, for it sums up what was left out after the lines
        // before it.
        if (c.counted) {
            EXPECT_EQ(lines.back().rfind(countLine, 0), 0u) << lines.back();
            EXPECT_NE(lines.back().find(" more reports of this document"), std::string::npos) << lines.back();
        }
    }
}

// What libxml2 quotes of a broken frame may be a secret of it.
TEST(XmlReaders, ParserErrorLinesQuoteNothingOfTheDocument)
{
    const struct
    {
        std::string xml;
        // The piece a parser message would show, not the whole value. In the first case that is
        // the name of an undefined entity; in the second it is a byte that is no valid UTF-8, in
        // the hexadecimal form libxml2 prints such bytes in.
        const char* secret;
    } cases[] = {
        {"<DevicePswChanged><NewPsw>pa&secretpart;rd</NewPsw></DevicePswChanged>", "secretpart"},
        {"<DevicePswChanged><NewPsw>s\xe9hr geheim</NewPsw></DevicePswChanged>", "0xE9"},
    };
    for (const auto& c : cases) {
        ProtocolLogCapture log;
        XmlDocHolder doc(c.xml);
        // Makes sure that there is a line at all; without it the next check would pass on an empty
        // log.
        EXPECT_TRUE(log.sink().contains("XML error")) << c.xml;
        EXPECT_FALSE(log.sink().contains(c.secret)) << c.xml;
    }
}

// A password holding "<" turns into markup that libxml2 names in its lines.
// While a scope says the text holds a secret, a line gives where and which
// error only; a text refused unread is named by the check's words alone.
TEST(XmlReaders, ErrorLinesOfATextWithASecretGivePositionAndCodeOnly)
{
    const std::string xml = "<DevicePswChanged><NewPsw>pa<Zq9x:Tag/>rd</NewPsw></DevicePswChanged>";
    const std::vector<std::string> pieces = {"Zq9x", "Tag"}; // "Namespace prefix … on … is not defined"
    {
        // Without the scope the pieces are there to leak.
        ProtocolLogCapture log;
        XmlDocHolder doc(xml);
        for (const std::string& piece : pieces)
            EXPECT_TRUE(log.sink().contains(piece)) << piece;
    }
    ProtocolLogCapture log;
    {
        // Scopes nest: the inner one says false but does not lift the outer one, which still
        // covers the parse. Code that opens a scope for a harmless part therefore cannot uncover
        // the text around it.
        const XmlSecretScope scope(true);
        const XmlSecretScope inner(false);
        XmlDocHolder doc(xml);
        // An undefined prefix is a namespace error and not a fatal one, so the document is read
        // and the lines come from libxml2 itself.
        EXPECT_TRUE(doc);
    }
    // Without a line the loop below would check nothing and still pass.
    ASSERT_FALSE(log.sink().messages().empty());
    for (const std::string& line : log.sink().messages()) {
        EXPECT_EQ(line.rfind("XML error: line 1, column ", 0), 0u) << line;
        EXPECT_NE(line.find(": code "), std::string::npos) << line;
        for (const std::string& piece : pieces)
            EXPECT_EQ(line.find(piece), std::string::npos) << line;
    }
    // Both scopes have ended with the block, so later documents get their full lines again.
    EXPECT_FALSE(XmlSecretScope::active());

    // One text has a duplicate attribute and the other an end tag that does not match. Both are
    // parsed with no scope active, so it is the wording of the refusal itself that must hold no
    // piece of them.
    for (const std::string refused :
         {"<DevicePswChanged><NewPsw>pa<Zq9xTag k7attr='1' k7attr='2'></NewPsw></DevicePswChanged>",
          "<DevicePswChanged><NewPsw>pa<Zq9xTag></NewPsw></DevicePswChanged>"}) {
        SCOPED_TRACE(refused);
        ProtocolLogCapture refusals;
        EXPECT_FALSE(XmlDocHolder(refused));
        ASSERT_EQ(refusals.sink().messages().size(), 1u);
        // A plain search for parts of words: "pa" also rules out a line that says "parse" or
        // "part". Whoever rewords a refusal has to keep this in mind.
        for (const char* piece : {"Zq9x", "k7attr", "pa"})
            EXPECT_EQ(refusals.sink().messages().front().find(piece), std::string::npos);
    }
}

// What libxml2 quotes of a document is left out of its line; a quote opens
// only where a quoted word can start.
TEST(XmlReaders, ErrorLinesLeaveOutWhatTheyQuote)
{
    // In each row the quoted word is replaced by three dots and the rest of the message stays. The
    // rows are errors after which libxml2 still gives a tree, so the lines are its own reports and
    // not refusals.
    const struct
    {
        const char* xml;
        const char* line;
        const char* quoted;
    } cases[] = {
        {"<?xml version=\"1.7\"?><r/>", "XML error: line 1: Unsupported version '...'", "1.7"},
        {"<r><?zq:pi x?></r>", "XML error: line 1: colons are forbidden from PI names '...'", "zq:pi"},
        {"<r zq:b:c='1' xmlns:zq='urn:z'/>", "XML error: line 1: Failed to parse QName '...'", "zq:b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        ProtocolLogCapture log;
        XmlDocHolder doc{std::string(c.xml)};
        EXPECT_TRUE(doc);
        EXPECT_TRUE(log.sink().contains(c.line));
        EXPECT_FALSE(log.sink().contains(c.quoted));
    }
}

// The first parses of a process may start on several threads at once.
TEST(XmlReaders, ConcurrentParsesOnFreshThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes its own element, so neither a lock
    // nor an atomic is needed. A vector of bool would not do, since its elements share bytes.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The number is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([t, &ok] {
            for (int i = 0; i < 50; ++i) {
                XmlDocument p("<r><v>" + std::to_string(t) + "</v></r>");
                // A broken text between the good ones makes each thread report errors too, and
                // shows that a failed parse does not disturb the next one.
                XmlDocHolder bad("<broken");
                if (xpathValue("/r/v", p.context().get()) == std::to_string(t) && !bad)
                    ++ok[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Checked after all threads have been joined, so no element is read while it may still be
    // written. A round counts if the value was right and the broken text failed, which makes 50
    // for each thread.
    for (int count : ok)
        EXPECT_EQ(count, 50);
}

// With true the root path ends in a slash. The path to an element has two slashes before its name,
// which in XPath selects it at any depth below the root and not just among its children.
TEST(XmlPaths, Builders)
{
    EXPECT_EQ(eventRootPath("ServiceList", false), "/ServiceListEvent");
    EXPECT_EQ(eventRootPath("ServiceList", true), "/ServiceListEvent/");
    EXPECT_EQ(eventPath("ServiceList", "Service"), "/ServiceListEvent//Service");
}

TEST(XmlWriters, EscapeXmlTable)
{
    // Two rows traced: e4 b8 announces a third byte, and the bracket that comes instead ends the
    // sequence, which gives one U+FFFD and then the escaped bracket. In ed a0 80, a half of a
    // surrogate pair, a0 may not follow ed, and neither a0 nor 80 can begin a character, so three
    // replacements come out. Control characters become blanks, while tab, line feed and carriage
    // return stay.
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
    // The value 0x110000 needs a wchar_t of 32 bits; in 16 bits it would be cut to 0. The first
    // five values have no place in XML and become U+FFFD each, while the escape character becomes
    // a blank as in the narrow version.
    for (const wchar_t c :
         {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0x110000), wchar_t(0x1B)}) {
        wide += c;
    }
    EXPECT_EQ(escapeXmlWide(wide), "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd ");
}

TEST(XmlWriters, ElementNamesMustBeXmlNames)
{
    // The middle dot may stand inside a name but not begin one, which is why it is found here and
    // at the front of a refused name below.
    const std::string names[] = {
        "n", "_x", ":a", "a:b", "x-1.y\xc2\xb7", "Zo\xc3\xab", "\xe5\x90\x8d", "\xf0\x90\x80\x80"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isXmlName(name));
        std::string out;
        appendElement(out, name.c_str(), "v");
        EXPECT_EQ(out, "<" + name + ">v</" + name + ">");
        // The reader takes the names of XML's fourth edition: none holds a
        // character past U+FFFF.
        EXPECT_EQ(static_cast<bool>(XmlDocument(out)), name != "\xf0\x90\x80\x80") << out;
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
        // Not empty at the start, so that the check shows a refused name leaves the text before it
        // as it was, without half an element.
        std::string out = "x";
        appendElement(out, name.c_str(), "v");
        EXPECT_EQ(out, "x");
        EXPECT_EQ(log.sink().count("Element name refused, not an XML name: \""), 1u);
    }
    // A NUL can be tested through std::string alone. appendElement takes a C string, which would
    // end before it and be accepted as the name a.
    EXPECT_FALSE(isXmlName(std::string("a\0b", 3)));
    ProtocolLogCapture log;
    std::string out;
    // A null name is refused and logged like a wrong one, and is not passed on to a string.
    appendElement(out, nullptr, "v");
    EXPECT_EQ(out, "");
    EXPECT_TRUE(log.sink().contains("Element name refused"));
}

// An empty value writes no element at all, so a reader cannot tell an empty value from one never
// given. Any other value is written as it stands: the bracket in a<b is not escaped, and text that
// may hold markup characters has to go through escapeXml first.
TEST(XmlWriters, ElementsSkipEmptyValues)
{
    std::string out;
    appendElement(out, "n", "");
    EXPECT_EQ(out, "");
    appendElement(out, "n", "a<b");
    EXPECT_EQ(out, "<n>a<b</n>");
}

TEST(Utf8Conversion, RoundTripOfValidText)
{
    // Holds characters of one, two, three and four bytes in UTF-8, so each length is converted in
    // both directions.
    const std::wstring wide = L"Ascii \u00e9\u4e2d\U0001F600";
    const std::string utf8 = "Ascii \xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
    EXPECT_EQ(toUtf8(wide), utf8);
    EXPECT_EQ(fromUtf8(utf8), wide);
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(fromUtf8(""), L"");
}

// Follows the same rule as escapeXml: a sequence cut short gives one replacement, and bytes that
// cannot begin a character give one each. So f4 90 80 80, which would lie past U+10FFFF, yields
// four. The conversion always gives a text and does not report that something was replaced.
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
    // Built piece by piece because a literal cannot name a surrogate or a value past U+10FFFF.
    // Both become the three bytes of U+FFFD, and the z shows that the conversion goes on behind
    // them.
    std::wstring badWide;
    badWide += static_cast<wchar_t>(0xD800);
    badWide += static_cast<wchar_t>(0x110000);
    badWide += L'z';
    EXPECT_EQ(toUtf8(badWide), "\xef\xbf\xbd\xef\xbf\xbdz");
}

} // namespace
