#include "platform/HeapTrim.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/ChildProcess.h"
#include "support/MarkupVolume.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Documents on which libxml2 2.9 went on using pointers into its input after
// reporting a fatal error, or read on from the middle of a construct into
// markup nothing counted, for minutes. They are refused before libxml2
// reads them; each parse runs in a child process, after the heap was
// trimmed as the program trims it, in every build, the plain one included,
// so that a read of freed memory shows on glibc's own allocator and a parse
// that runs for minutes fails on the child's time-out.

namespace {

// Text holding "]]>": libxml2's fast text path stores a pointer past the
// "]" into the input after the report.
std::string textWithSectionEnd(size_t size)
{
    const std::string head = "<DeliveredEvent>";
    const std::string tail = "]]></DeliveredEvent>";
    return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 1, 'a') + tail;
}

// A name holding U+FFFF after a long attribute value: libxml2 looks the
// name up from the input's base after the report.
std::string forbiddenNameAfterLongValue(size_t size)
{
    const std::string head = "<DeliveredEvent note=\"";
    const std::string tail = "\" n\xEF\xBF\xBF=\"1\"/>";
    return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 1, 'v') + tail;
}

std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct Shape
{
    const char* name;
    std::string xml;
    // What the one line the document writes says; null: it is read.
    const char* line;
};

std::vector<Shape> shapes()
{
    const char* const notWellFormed = "the document is not well-formed";
    std::vector<Shape> all;
    for (const size_t size : {size_t(119), size_t(200) * 1000, size_t(2) << 20, size_t(9) << 20})
        all.push_back({"']]>' in text", textWithSectionEnd(size), notWellFormed});
    for (const size_t size : {size_t(1000), size_t(1) << 20, size_t(9) << 20})
        all.push_back({"U+FFFF in a name after a long value", forbiddenNameAfterLongValue(size), notWellFormed});
    for (const size_t size : {size_t(200) * 1000, size_t(9) << 20}) {
        std::string deep = "<DeliveredEvent>" + std::string(size, 'a');
        for (int i = 0; i < 300; ++i)
            deep += "<a>";
        all.push_back({"nesting past libxml2's depth limit after a long text", deep, "nested more than"});
    }
    all.push_back({"U+FFFF in a short name",
                   "<r><a\xEF\xBF\xBF"
                   "b/></r>",
                   notWellFormed});
    // libxml2 read on after the undefined entity ended the value, and took
    // the rest of the value for attributes, compared pair by pair: a minute.
    all.push_back({"an undefined entity before 354,868 hidden attributes",
                   "<DeliveredEvent x=\"&u;" + emptyAttributes(354868) + "\"/>", notWellFormed});
    // libxml2 read the document type after the instruction's fault and
    // applied every default to every element.
    std::string defaults;
    for (size_t i = 0; i < 100000; ++i)
        defaults += " a" + std::to_string(i) + " CDATA ''";
    all.push_back(
        {"a document type of 100,000 defaults after an instruction",
         "<?a<!DOCTYPE DeliveredEvent [<!ATTLIST a" + defaults + "><?b ?>]><DeliveredEvent><a/><a/></DeliveredEvent>",
         notWellFormed});
    // libxml2 once stopped itself here ("Huge input lookup"); it reads the
    // text in place now, and takes it.
    all.push_back({"blanks after the root of 11 MB",
                   "<DeliveredEvent>" + repeated("<a>" + std::string(1100000, 'a') + "</a>", 10) + "</DeliveredEvent>" +
                       std::string(600, ' '),
                   nullptr});
    return all;
}

TEST(ParserCrashShapes, EachIsRefusedUnreadWithOneLineAndTheProcessLivesOn)
{
    ensureXmlInit();
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(shape.xml.size()) + " bytes");
        ChildProcess child([&shape](const std::function<void(char)>& tell) {
            // Trimmed first, as after any large frame: from then on a freed
            // block of 1 MiB or more is unmapped at once.
            platform::HeapTrim::release();
            ProtocolLogCapture log;
            bool refused = false;
            {
                // Parsed from a copy the child frees, as a frame is.
                const std::string frame = shape.xml;
                refused = !XmlDocHolder(parseXml(frame));
            }
            platform::HeapTrim::release();
            const std::vector<std::string> lines = log.sink().messages();
            const bool asSaid = shape.line ? lines.size() == 1 && lines.front().find(shape.line) != std::string::npos &&
                                                 lines.front().find("; refused unread") != std::string::npos
                                           : lines.empty();
            tell(refused ? 'r' : 'p');
            tell(asSaid ? '1' : 'n');
            return 0;
        });
        ASSERT_TRUE(child.started());
        // Refused in milliseconds; libxml2 reading on took a minute.
        EXPECT_EQ(child.hear(30000), shape.line ? 'r' : 'p')
            << "the document was not refused (or read), or the child died or took more than 30 s";
        EXPECT_EQ(child.hear(30000), '1') << "the document did not write exactly the one line naming its fault";
        EXPECT_EQ(child.exitCode(60000), 0) << "the child died";
    }
}

} // namespace
