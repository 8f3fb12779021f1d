#include "platform/HeapTrim.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/ChildProcess.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Documents on which libxml2 2.9 goes on using pointers into its input after
// reporting a fatal error. A parse that halted libxml2 from inside the
// report freed that input first: the program then read freed memory, and
// died once glibc had given a large input's pages back. AddressSanitizer's
// heap hides it (its heap lies above libxml2's static empty string, and it
// never hands pages back), so each parse runs in a child process, after the
// heap was trimmed as the program trims it, in every build, the plain one
// included.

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

struct Shape
{
    const char* name;
    std::string xml;
    // The one line the document writes.
    const char* line;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> all;
    for (const size_t size : {size_t(119), size_t(200) * 1000, size_t(2) << 20, size_t(9) << 20})
        all.push_back({"']]>' in text", textWithSectionEnd(size), "not allowed in content"});
    for (const size_t size : {size_t(1000), size_t(1) << 20, size_t(9) << 20})
        all.push_back(
            {"U+FFFF in a name after a long value", forbiddenNameAfterLongValue(size), "out of allowed range"});
    // libxml2 halts itself past its depth limit: at the start of an
    // element, where nothing points into the input yet.
    for (const size_t size : {size_t(200) * 1000, size_t(9) << 20}) {
        std::string deep = "<DeliveredEvent>" + std::string(size, 'a');
        for (int i = 0; i < 300; ++i)
            deep += "<a>";
        all.push_back({"nesting past libxml2's depth limit after a long text", deep, "Excessive depth in document"});
    }
    // libxml2 halts itself when it grows its input more than 10,000,000
    // bytes in, within its last 250 bytes: here in blanks after the root.
    all.push_back({"blanks after the root of 11 MB",
                   "<DeliveredEvent>" + std::string(11000000, 'a') + "</DeliveredEvent>" + std::string(600, ' '),
                   "Huge input lookup"});
    all.push_back({"U+FFFF in a short name",
                   "<r><a\xEF\xBF\xBF"
                   "b/></r>",
                   "out of allowed range"});
    return all;
}

TEST(ParserCrashShapes, EachIsRefusedWithOneLineAndTheProcessLivesOn)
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
            const bool oneLine = lines.size() == 1 && lines.front().find(shape.line) != std::string::npos;
            tell(refused ? 'r' : 'p');
            tell(oneLine ? '1' : 'n');
            return 0;
        });
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.hear(60000), 'r') << "the document was not refused, or the child died";
        EXPECT_EQ(child.hear(60000), '1') << "the document did not write exactly one line naming its fault";
        EXPECT_EQ(child.exitCode(60000), 0) << "the child died";
    }
}

} // namespace
