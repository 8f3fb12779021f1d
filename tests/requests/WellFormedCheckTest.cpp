#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/MarkupVolume.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <vector>

// libxml2 2.9 reads on after a fatal error from the middle of the construct
// it was in: an attribute value or an instruction's body, where it meets
// markup that nothing counted. So libxml2 is handed only text that it reads
// without a fatal error; everything else is refused unread with one line.

namespace {

// The number of fatal reports libxml2 made in this thread's last read.
unsigned long fatalReports()
{
    return lastXmlParseReports().fatal;
}

struct Case
{
    const char* name;
    std::string xml;
    // What the one line says, after "XML error: line N: ".
    const char* refusal;
};

void expectRefusedUnread(const Case& c)
{
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.xml.size()) + " bytes");
    ProtocolLogCapture log;
    EXPECT_FALSE(XmlDocHolder(parseXml(c.xml)));
    EXPECT_EQ(lastXmlParseReports().all, 0u) << "libxml2 read the text";
    const std::vector<std::string> lines = log.sink().messages();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
    EXPECT_NE(line.find("; refused unread"), std::string::npos) << line;
}

void expectRead(const Case& c)
{
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.xml.size()) + " bytes");
    ProtocolLogCapture log;
    EXPECT_TRUE(XmlDocHolder(parseXml(c.xml)));
    EXPECT_EQ(fatalReports(), 0u);
    EXPECT_TRUE(log.sink().messages().empty()) << log.sink().messages().front();
}

const char* const kNotWellFormed = "the document is not well-formed";

// Each is a shape on which libxml2 read on past its first fatal error into
// markup that nothing counted, for seconds to minutes.
TEST(WellFormedCheck, ShapesLibxml2WouldReadOnFromAreRefusedUnread)
{
    const size_t many = 20000;
    const std::string hidden = emptyAttributes(many);
    std::string defaults;
    for (size_t i = 0; i < many; ++i)
        defaults += " a" + std::to_string(i) + " CDATA 'v'";
    const Case cases[] = {
        {"a document type after an instruction without a blank",
         "<?a<!DOCTYPE DeliveredEvent [<!ATTLIST a" + defaults + "><?b ?>]><DeliveredEvent><a/><a/></DeliveredEvent>",
         kNotWellFormed},
        {"a root inside an instruction without a blank", "<?a<r" + hidden + "/>?><r/>", kNotWellFormed},
        {"a root inside a misplaced declaration", "<!--c--><?xml <r" + hidden + "/>?>", kNotWellFormed},
        {"an undefined entity in a value", "<r x=\"&u;" + hidden + "\"/>", kNotWellFormed},
        {"an undefined entity before each value", "<r x=\"&u; a1='&u; a2='&u; a3='&u; " + hidden + "\"/>",
         kNotWellFormed},
        {"a bare '&' in a value", "<r x=\"& " + hidden + "\"/>", kNotWellFormed},
        {"a reference without ';'", "<r x=\"&amp " + hidden + "\"/>", kNotWellFormed},
        {"a reference to NUL", "<r x=\"&#0; " + hidden + "\"/>", kNotWellFormed},
        {"a reference to U+FFFE", "<r x=\"&#xFFFE; " + hidden + "\"/>", kNotWellFormed},
        {"a value past libxml2's text limit",
         "<r x=\"&amp;" + std::string(XmlBounds::MaxTextBytes, 'v') + hidden + "\"/>",
         "a text or a start tag is longer than 10000000 bytes"},
        {"text holding ']]>'", "<r>a]]>" + hidden + "</r>", kNotWellFormed},
        {"U+FFFF in a name", "<r><a\xEF\xBF\xBF" + hidden + "/></r>", kNotWellFormed},
        {"'--' inside a comment", "<r><!-- a -- b --><x" + hidden + "/></r>", kNotWellFormed},
        {"a duplicate attribute", "<r a0='1'" + hidden + "/>", kNotWellFormed},
        {"a document type", "<!DOCTYPE r><r/>", "the document declares a document type"},
        {"an XML version libxml2 refuses", "<?xml version=\"2.0\"?><r/>",
         "the document is of an XML version other than 1.x"},
        {"a NUL inside the text", std::string("<DeliveredEvent/>\0junk<<<", 25), kNotWellFormed},
        {"an end tag that does not match", "<r><a></b></r>", kNotWellFormed},
        {"content after the root", "<r/><r/>", kNotWellFormed},
        {"no root", "", kNotWellFormed},
    };
    for (const Case& c : cases)
        expectRefusedUnread(c);
}

std::string nested(size_t depth)
{
    std::string xml;
    for (size_t i = 0; i < depth; ++i)
        xml += "<a>";
    for (size_t i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

// libxml2's own limits, at which it stops with a fatal error: at each the
// text is read without one, one past it is refused unread.
TEST(WellFormedCheck, LibxmlsLimitsAreTakenAtThemAndRefusedPastThem)
{
    const size_t text = XmlBounds::MaxTextBytes;
    const size_t name = XmlBounds::MaxNameBytes;
    const struct
    {
        const char* name;
        std::function<std::string(size_t)> build;
        size_t limit;
        const char* refusal;
    } limits[] = {
        // The whole tag, as written, of n bytes.
        {"a start tag", [](size_t n) { return "<r a=\"" + std::string(n - 9, 'v') + "\"/>"; }, text,
         "a text or a start tag is longer than 10000000 bytes"},
        {"a start tag with references",
         [](size_t n) { return "<r a=\"&amp;&#x41;" + std::string(n - 20, 'v') + "\"/>"; }, text,
         "a text or a start tag is longer than 10000000 bytes"},
        {"a text node", [](size_t n) { return "<r>" + std::string(n, 't') + "<e/></r>"; }, text,
         "a text or a start tag is longer than 10000000 bytes"},
        {"a text node with references", [](size_t n) { return "<r>&lt;" + std::string(n - 2, 't') + "&#x3E;</r>"; },
         text, "a text or a start tag is longer than 10000000 bytes"},
        {"a comment", [](size_t n) { return "<r><!--" + std::string(n, 'c') + "--></r>"; }, text,
         "a comment, CDATA section or processing instruction is longer than 10000000 bytes"},
        {"an instruction's body", [](size_t n) { return "<r><?pi " + std::string(n, 'p') + "?></r>"; }, text,
         "a comment, CDATA section or processing instruction is longer than 10000000 bytes"},
        {"a CDATA section", [](size_t n) { return "<r><![CDATA[" + std::string(n, 'd') + "]]></r>"; }, text,
         "a comment, CDATA section or processing instruction is longer than 10000000 bytes"},
        {"an element's name", [](size_t n) { return "<" + std::string(n, 'n') + "/>"; }, name,
         "a name is longer than 50000 bytes"},
        {"an attribute's name", [](size_t n) { return "<r " + std::string(n, 'n') + "='1'/>"; }, name,
         "a name is longer than 50000 bytes"},
        {"an instruction's target", [](size_t n) { return "<r><?" + std::string(n, 't') + " x?></r>"; }, name,
         "a name is longer than 50000 bytes"},
        {"nesting", nested, XmlBounds::MaxDepth, "elements are nested more than 256 deep"},
    };
    for (const auto& limit : limits) {
        expectRead({limit.name, limit.build(limit.limit), nullptr});
        expectRefusedUnread({limit.name, limit.build(limit.limit + 1), limit.refusal});
    }
}

// libxml2 refused a well-formed document of more than 10,000,000 bytes
// whose last few hundred bytes gave its input buffer no point to shrink at.
// It reads the text in place, with no such buffer.
TEST(WellFormedCheck, LargeDocumentsAreReadWhole)
{
    // Text of 10.5 MB in nodes under libxml2's text limit.
    std::string entries;
    for (int i = 0; i < 10; ++i)
        entries += "<e>" + std::string(1050000, 'a') + "</e>";
    const std::string event = "<DeliveredEvent>" + entries;
    const Case cases[] = {
        {"600 blanks after the root", event + "</DeliveredEvent>" + std::string(600, ' '), nullptr},
        {"a last tag of 600 bytes", event + "<e" + emptyAttributes(60) + "/></DeliveredEvent>", nullptr},
        {"an end-tag name of 500 bytes",
         "<" + std::string(500, 'n') + ">" + entries + "</" + std::string(500, 'n') + ">", nullptr},
    };
    for (const Case& c : cases)
        expectRead(c);
}

} // namespace
