/*
 * Runs one set of element questions against several small documents, once through libxml2's XPath
 * and once through the index, and requires both to return the same nodes. XPath supplies the
 * expected values, so no node list is written by hand. A last case covers an index built on a null
 * document.
 */
#include "protocol/events/ElementIndex.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XPathContextHolder.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The returned pointers outlive the XPath result but belong to the document, so they are valid
// only while it is.
std::vector<xmlNodePtr> byXPath(const XPathContextHolder& context, const std::string& expression)
{
    XPathObjectHolder result(expression, context);
    std::vector<xmlNodePtr> nodes;
    for (int i = 0; i < result.nodeCount(); ++i) {
        nodes.push_back(result.node(i));
    }
    return nodes;
}

} // namespace

// The index stands in for "//name" and "//parent/name" in the call events:
// it must select exactly what libxml2's XPath selects, in the same order.
TEST(ElementIndex, AnswersLikeXPath)
{
    // An unprefixed XPath name matches only elements in no namespace: with the default namespace
    // urn:x every question expects nothing, and in the p: document //b/c finds one c, not the one
    // under p:b.
    const char* documents[] = {
        "<a><b><c>1</c></b><c>2</c><b><c>3</c><d><c>4</c></d></b></a>",
        "<c><c><b><c/></b></c></c>",
        "<a>\n  <b>\n    <c>x</c>\n  </b>\n  <!-- c -->\n  <?c pi?>\n  <b><![CDATA[<c>]]></b>\n</a>",
        "<a xmlns=\"urn:x\"><b><c/></b></a>",
        "<a xmlns:p=\"urn:p\"><p:b><c/></p:b><b><p:c/><c/></b></a>",
        "<!DOCTYPE a [<!ENTITY e \"<c>in entity</c>\">]><a><b>&e;</b><b><c/></b></a>",
        "<a/><!-- after -->",
    };
    const struct
    {
        const char* parent;
        // x occurs in the documents only as text, so both questions naming it expect no match.
        const char* name;
    } questions[] = {{nullptr, "a"}, {nullptr, "b"}, {nullptr, "c"}, {"b", "c"},     {"a", "b"},
                     {"c", "c"},     {"a", "c"},     {"d", "c"},     {nullptr, "x"}, {"x", "c"}};
    for (const char* xml : documents) {
        // Parsed by libxml2 itself: the program's parse refuses the entity,
        // which the index must still follow as XPath does.
        XmlDocHolder doc(xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), "dummy.xml", nullptr, XML_PARSE_NONET));
        ASSERT_TRUE(doc) << xml;
        XPathContextHolder context(doc);
        const ElementIndex index(doc.get());
        for (const auto& q : questions) {
            const std::string expression =
                q.parent ? std::string("//") + q.parent + "/" + q.name : std::string("//") + q.name;
            const std::vector<xmlNodePtr> expected = byXPath(context, expression);
            // Compares node addresses in order, so an equal-looking element elsewhere in the tree
            // fails.
            EXPECT_EQ(index.all(q.name, q.parent), expected) << xml << " " << expression;
            EXPECT_EQ(index.firstChildOf(q.parent, q.name), expected.empty() ? nullptr : expected.front())
                << xml << " " << expression;
        }
    }
}

TEST(ElementIndex, NoDocumentHasNoElements)
{
    const ElementIndex index(nullptr);
    EXPECT_EQ(index.first("a"), nullptr);
    EXPECT_TRUE(index.all("a").empty());
}
