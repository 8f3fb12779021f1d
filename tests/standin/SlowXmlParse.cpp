// Stands in for a parse that takes a long time, in a program a test starts
// with this library preloaded (LD_PRELOAD): a document that holds
// "slow-parse-stand-in" takes SLOW_XML_PARSE_MS milliseconds before libxml2
// reads it, and the file SLOW_XML_PARSE_STARTED names is made when that
// begins. Every other document goes to libxml2 at once.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace {

// libxml2's own, with its types left opaque: a C name is all that binds.
using ReadDoc = void* (*)(void* context, const unsigned char* text, const char* url, const char* encoding, int options);

bool holdsMarker(const char* buffer, int size)
{
    static const char marker[] = "slow-parse-stand-in";
    const size_t length = sizeof marker - 1;
    if (!buffer || size < 0 || static_cast<size_t>(size) < length)
        return false;
    for (size_t at = 0; at + length <= static_cast<size_t>(size); ++at)
        if (std::memcmp(buffer + at, marker, length) == 0)
            return true;
    return false;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void*
xmlCtxtReadDoc(void* context, const unsigned char* text, const char* url, const char* encoding, int options)
{
    static const auto real = reinterpret_cast<ReadDoc>(dlsym(RTLD_NEXT, "xmlCtxtReadDoc"));
    const char* buffer = reinterpret_cast<const char*>(text);
    if (buffer && holdsMarker(buffer, static_cast<int>(std::strlen(buffer)))) {
        if (const char* started = std::getenv("SLOW_XML_PARSE_STARTED")) {
            if (std::FILE* file = std::fopen(started, "w"))
                std::fclose(file);
        }
        const char* delay = std::getenv("SLOW_XML_PARSE_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::strtol(delay, nullptr, 10) : 0));
    }
    return real ? real(context, text, url, encoding, options) : nullptr;
}
