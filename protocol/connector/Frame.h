#pragma once

#include <cstddef>
#include <string>

// The wire frame: byte 0 zero, bytes 1-3 the whole frame's length (header
// included) as a 24-bit big-endian number, bytes 4-7 the invoke id as four
// ASCII digits, then the UTF-8 XML body.
namespace Frame {

constexpr size_t HeaderSize = 8;
constexpr size_t MaxLength = 0xFFFFFF;
// A longer body would wrap the 24-bit length.
constexpr size_t MaxBodySize = MaxLength - HeaderSize;
constexpr int EventInvokeId = 9999;
// Freeing a frame this large leaves heap that glibc keeps: it is given back
// to the system right after (ReleaseFrame).
constexpr size_t LargeSize = 1024 * 1024;

} // namespace Frame

// The frame for body and invokeId (0..9999). The caller refuses bodies over
// Frame::MaxBodySize.
std::string MakeFrame(const std::string& body, int invokeId);

// The 24-bit length of the frame that starts at data (at least 4 bytes).
size_t ReadFrameLength(const char* data);

// The invoke id in bytes 4-7 of a frame: leading blanks skipped, digits up to
// the first non-digit, none gives 0. Never reads past byte 7.
int ReadInvokeId(const std::string& frame);

// The body up to its first zero byte: the text the readers get.
std::string FrameText(const std::string& frame);

// Frees the frame's storage; after a large one, gives the freed heap back
// to the system, so resident memory falls again after a burst of big frames.
void ReleaseFrame(std::string& frame);

// The name of the XML document's root element, empty when the text does not
// parse.
std::string GetRootName(const std::string& xml);
