#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/MarkupVolume.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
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
const char* const kNul = "the document holds a NUL character";
const char* const kNameInPart = "a name of three parts is one libxml2 reads only in part";
const char* const kNames = "the names of the document take more than 7000000 bytes of libxml2's dictionary";
const char* const kSection = "a comment, CDATA section or processing instruction is longer than 10000000 bytes";

// True when libxml2 alone, read as the program reads (in place, as a
// string, without the check), reports a fatal error.
bool libxml2AloneFails(const std::string& xml)
{
    int fatal = 0;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    context->_private = &fatal;
    context->sax->serror = [](void* data, xmlErrorPtr error) {
        if (error && error->level == XML_ERR_FATAL)
            ++*static_cast<int*>(static_cast<xmlParserCtxtPtr>(data)->_private);
    };
    context->sax->error = nullptr;
    context->sax->warning = nullptr;
    const XmlDocHolder doc(xmlCtxtReadDoc(context, reinterpret_cast<const xmlChar*>(xml.c_str()), "alone.xml", nullptr,
                                          XML_PARSE_NONET | XML_PARSE_IGNORE_ENC));
    const bool failed = !doc || !context->wellFormed || fatal > 0;
    xmlFreeParserCtxt(context);
    return failed;
}

// Distinct element names under a root "r", n bytes of libxml2's dictionary
// together with their NULs and the root's.
std::string distinctNames(size_t n)
{
    std::string xml = "<r>";
    size_t left = n - 2;
    for (size_t i = 0; left > 0; ++i) {
        size_t name = std::min(left, XmlBounds::MaxNameBytes);
        // Leave none too short to number.
        if (left > name && left - name < 16)
            name -= 16;
        const std::string number = "e" + std::to_string(i) + ".";
        xml += "<" + number + std::string(name - 1 - number.size(), 'n') + "/>";
        left -= name;
    }
    return xml + "</r>";
}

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
        // Past the attribute bound before expat reads the tag.
        {"a duplicate attribute", "<r a0='1'" + hidden + "/>", "a start tag carries more than 256 attributes"},
        {"a document type", "<!DOCTYPE r><r/>", "the document declares a document type"},
        {"an XML version libxml2 refuses", "<?xml version=\"2.0\"?><r/>",
         "the document is of an XML version other than 1.x"},
        {"a NUL inside the text", std::string("<DeliveredEvent/>\0junk<<<", 25), kNul},
        // Expat reads these as UTF-16 whatever it is told; libxml2 reads up
        // to the first NUL.
        {"UTF-16LE without a byte-order mark", std::string("<\0a\0/\0>\0", 8), kNul},
        {"UTF-16BE without a byte-order mark", std::string("\0<\0a\0/\0>", 8), kNul},
        {"an element name of three parts", "<a:b:1/>", kNameInPart},
        {"an attribute name of three parts", "<x a:b:1=\"v\"/>", kNameInPart},
        {"a three-part name before a tag past the bound", "<r><a:b:-c/><x" + hidden + "/></r>", kNameInPart},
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
        {"a CDATA section", [](size_t n) { return "<r><![CDATA[" + std::string(n, 'd') + "]]></r>"; }, text, kSection},
        // libxml2 joins a CDATA section to one right before it.
        {"CDATA sections with nothing between them",
         [](size_t n) {
             return "<r><![CDATA[" + std::string(n / 2, 'd') + "]]><![CDATA[]]><![CDATA[" +
                    std::string(n - n / 2, 'd') + "]]><b/></r>";
         },
         text, kSection},
        {"distinct element names", distinctNames, XmlBounds::MaxDictionaryBytes, kNames},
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

// Where the check and libxml2 parted: each text is one libxml2 alone fails
// fatally, and the check refuses it unread.
TEST(WellFormedCheck, TextsLibxml2AloneFailsAreRefusedUnread)
{
    std::string names = "<r>";
    for (int i = 0; i < 337; ++i)
        names += "<" + std::string(29494, 'n') + std::to_string(100000 + i) + "/>";
    names += "</r>";
    const std::string half(5000001, 'x');
    const Case cases[] = {
        {"two CDATA sections of 5,000,001 bytes", "<a><![CDATA[" + half + "]]><![CDATA[" + half + "]]><b/></a>",
         kSection},
        {"337 distinct names of 29,500 bytes", names, kNames},
        {"UTF-16LE without a byte-order mark", std::string("<\0a\0/\0>\0", 8), kNul},
        {"an element name of three parts", "<a:b:1/>", kNameInPart},
        {"an attribute name of three parts", "<x a:b:1=\"v\"/>", kNameInPart},
        {"nesting 258 deep", nested(258), "elements are nested more than 256 deep"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(libxml2AloneFails(c.xml)) << c.name;
        expectRefusedUnread(c);
    }
}

// libxml2 reads a prefixed name as prefix and local part; at a second colon
// it reads a name on, and where none begins it stops inside the tag. The
// check refuses just those names: the rest libxml2 reads whole, with a
// namespace error at most.
TEST(WellFormedCheck, NamesOfThreePartsAreRefusedWhereLibxml2ReadsThemInPart)
{
    const char* const names[] = {
        "a:b:c",        "a:b:1",   "a:b:-c",  "a:b:.c",  "a:b:\xC2\xB7",
        "a:b:\xCC\x81", "x:b:1:c", "a:b:",    "a::b",    ":a:b",
        "a:1:2",        "a:-b:1",  "a:b:c:1", "a:b:c:d", "a:b::c",
        "a:1",          "a:",      "a:-b",    "a:b",     "\xC3\xA9:\xC3\xA9:9",
    };
    for (const char* name : names) {
        const std::string shapes[] = {
            std::string("<") + name + "/>",
            std::string("<x ") + name + "=\"v\"/>",
            std::string("<x xmlns:a=\"urn:a\"><") + name + " " + name + "='1'/></x>",
        };
        for (const std::string& xml : shapes) {
            SCOPED_TRACE(xml);
            ProtocolLogCapture log;
            const bool fails = libxml2AloneFails(xml);
            std::string refusal;
            const XmlDocHolder doc(parseXml(xml.data(), xml.size(), nullptr, nullptr, &refusal));
            EXPECT_EQ(!doc, fails) << refusal;
            EXPECT_EQ(refusal, fails ? kNameInPart : "");
            EXPECT_EQ(fatalReports(), 0u);
        }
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
    std::string many = "<r>";
    for (int i = 0; i < 300; ++i)
        many += "<" + std::string(40000, 'n') + "/>";
    many += "</r>";
    const Case cases[] = {
        {"600 blanks after the root", event + "</DeliveredEvent>" + std::string(600, ' '), nullptr},
        {"a last tag of 600 bytes", event + "<e" + emptyAttributes(60) + "/></DeliveredEvent>", nullptr},
        // libxml2 keeps a name once, however often it occurs.
        {"one name of 40,000 bytes 300 times", many, nullptr},
        {"an end-tag name of 500 bytes",
         "<" + std::string(500, 'n') + ">" + entries + "</" + std::string(500, 'n') + ">", nullptr},
    };
    for (const Case& c : cases)
        expectRead(c);
}

} // namespace
