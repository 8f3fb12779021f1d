#include "platform/HeapTrim.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

// A document of 100,000 attributes takes some 40 MiB of small blocks while
// its tree lives. Parsed on a thread of its own, as the dispatch thread
// parses every frame, those blocks must go back to the system once the tree
// is freed and the heap trimmed: glibc's per-thread arenas never hand back
// their free top, so the program kept them for good. Only glibc's own
// allocator shows it: the sanitizers bring allocators of their own.

namespace {

// GCC names its sanitizers with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVAN_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVAN_OWN_ALLOCATOR 1
#endif
#endif
#ifdef QUORVAN_OWN_ALLOCATOR
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// 389 tags of 255 attributes with values of 80 bytes, 8.6 MB (libxml2 refuses some
// documents past 10,000,000 bytes).
std::string manyAttributes()
{
    std::string xml = "<r>";
    const std::string value(80, 'v');
    for (int tag = 0; tag < 389; ++tag) {
        xml += "<x";
        for (int a = 0; a < 255; ++a)
            xml += " a" + std::to_string(a) + "=\"" + value + "\"";
        xml += "/>";
    }
    return xml + "</r>";
}

TEST(LargeDocumentMemory, ATreeReadOnAThreadGoesBackToTheSystem)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "a sanitizer's allocator, not glibc's";
    ensureXmlInit();
    ChildProcess child([](const std::function<void(char)>& tell) {
        // As the program's start does, before any thread.
        platform::HeapTrim::prepare();
        const std::string xml = manyAttributes();
        const long before = residentKiB();
        bool read = false;
        long kept = 0;
        // Measured while the thread lives, as the dispatch thread does: a
        // thread that ends hands its arena back anyway.
        std::thread reader([&] {
            read = static_cast<bool>(XmlDocHolder(parseXml(xml)));
            platform::HeapTrim::release();
            kept = residentKiB() - before;
        });
        reader.join();
        tell(read ? 'r' : 'n');
        // A few MiB of slack at most: the tree took about 40.
        tell(kept < 8 * 1024 ? 'k' : 'K');
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.hear(60000), 'r') << "the document was not read";
    EXPECT_EQ(child.hear(60000), 'k') << "the tree's memory stayed resident";
    EXPECT_EQ(child.exitCode(60000), 0);
}

} // namespace
