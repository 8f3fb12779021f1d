#pragma once

#include <libxml/encoding.h>

#include <cstddef>
#include <string>

// The text that parseXml checks and then hands to libxml2, always UTF-8, so
// that the two read the same characters and libxml2 converts nothing. A
// document that is UTF-8 (nothing declared, UTF-8 declared or given) is
// taken as it is. A document in any other encoding, given by the caller,
// told by its first bytes (UTF-16, UCS-4, EBCDIC) or declared (ISO-8859-1,
// UTF-7, ISO-2022-JP, ...), is decoded here with libxml2's own converter: in
// the bytes, "<" may be "+ADw-" (UTF-7) and a quote may be half of a
// two-byte character (ISO-2022-JP). A declared encoding that no converter
// reads, and single bytes that say they are UTF-16, are not readable.
class XmlInputText
{
public:
    // The most a document may take once decoded into UTF-8. A frame holds
    // at most 16 MiB, and a document of the server's or a configuration file
    // is mostly ASCII, so it grows little in decoding; a text of Thai or
    // Chinese characters may grow threefold, and libxml2 copies the decoded
    // text once more and builds a tree of it.
    static constexpr size_t MaxDecodedBytes = 24 * 1024 * 1024;

    XmlInputText(const char* data, size_t size, const char* encoding);
    XmlInputText(const XmlInputText&) = delete;
    XmlInputText& operator=(const XmlInputText&) = delete;

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // data()[size()] is NUL: a decoded text's own, else the caller's.

    // False when the bytes are not valid in their encoding, or when they
    // decode to more than MaxDecodedBytes (tooLarge()); data() then holds
    // what was decoded before the fault.
    bool readable() const { return m_readable; }
    bool tooLarge() const { return m_tooLarge; }
    // The declared encoding has no converter.
    bool unknownEncoding() const { return m_unknown; }
    // The converter's name (or the declared encoding that has none), empty
    // when the text is taken as it is.
    const std::string& decodedFrom() const { return m_from; }

private:
    void decode(xmlCharEncodingHandler* handler, size_t skip);

    const char* m_data;
    size_t m_size;
    std::string m_decoded;
    std::string m_from;
    bool m_readable = true;
    bool m_tooLarge = false;
    bool m_unknown = false;
};
