#include "protocol/xml/XmlInputText.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

struct HandlerClose
{
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
// A converter as xmlFindCharEncodingHandler or xmlGetCharEncodingHandler
// gives it: closing one of libxml2's own leaves it in place.
using Handler = std::unique_ptr<xmlCharEncodingHandler, HandlerClose>;

struct BufferFree
{
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool sameName(std::string_view name, std::string_view other)
{
    if (name.size() != other.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != other[i])
            return false;
    }
    return true;
}

bool isUtf8Handler(const xmlCharEncodingHandler* handler)
{
    return handler->name && std::strcmp(handler->name, "UTF-8") == 0;
}

bool startsWith(const char* data, size_t size, std::string_view prefix)
{
    return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// The encoding an XML declaration at the start of text names, as libxml2
// reads it: "<?xml" and a blank, then up to the declaration's first '>' the
// first "encoding", blanks, '=', blanks and a quoted name of letters,
// digits, '.', '_' and '-' beginning with a letter. Empty when there is none.
std::string declaredEncoding(const char* text, size_t size)
{
    if (!startsWith(text, size, "<?xml") || size < 6 || !isBlank(text[5]))
        return {};
    const void* close = std::memchr(text, '>', size);
    const std::string_view declaration(text,
                                       close ? static_cast<size_t>(static_cast<const char*>(close) - text) : size);
    size_t i = declaration.find("encoding");
    if (i == std::string_view::npos)
        return {};
    i += 8;
    while (i < declaration.size() && isBlank(declaration[i]))
        ++i;
    if (i == declaration.size() || declaration[i] != '=')
        return {};
    ++i;
    while (i < declaration.size() && isBlank(declaration[i]))
        ++i;
    if (i == declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i++];
    const size_t start = i;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (i < declaration.size() && (isLetter(declaration[i]) || (declaration[i] >= '0' && declaration[i] <= '9') ||
                                      declaration[i] == '.' || declaration[i] == '_' || declaration[i] == '-'))
        ++i;
    if (i == start || !isLetter(declaration[start]) || i == declaration.size() || declaration[i] != quote)
        return {};
    return std::string(declaration.substr(start, i - start));
}

// The first bytes decoded with handler, enough for a declaration.
std::string decodedStart(xmlCharEncodingHandler* handler, const char* data, size_t size)
{
    Buffer in(xmlBufferCreateSize(256));
    Buffer out(xmlBufferCreateSize(512));
    if (!in || !out ||
        xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(data), size < 200 ? int(size) : 200) != 0)
        return {};
    xmlCharEncInFunc(handler, out.get(), in.get());
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                       static_cast<size_t>(xmlBufferLength(out.get())));
}

} // namespace

XmlInputText::XmlInputText(const char* data, size_t size, const char* encoding)
    : m_data(data)
    , m_size(size)
{
    if (encoding) {
        Handler given(xmlFindCharEncodingHandler(encoding));
        if (given) {
            if (!isUtf8Handler(given.get()))
                decode(given.get(), 0);
            return;
        }
        // libxml2 goes on as if no encoding were given.
    }
    // As libxml2 does: the first four bytes, then the declaration.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    const xmlCharEncoding detected = size >= 4 ? xmlDetectCharEncoding(bytes, 4) : XML_CHAR_ENCODING_NONE;
    switch (detected) {
    case XML_CHAR_ENCODING_NONE:
    case XML_CHAR_ENCODING_UTF8: {
        const size_t mark = startsWith(data, size, "\xEF\xBB\xBF") ? 3 : 0;
        const std::string declared = declaredEncoding(data + mark, size - mark);
        if (declared.empty() || sameName(declared, "UTF-8") || sameName(declared, "UTF8"))
            return;
        // UTF-16 that the first bytes do not show is single bytes that lie
        // about their encoding; libxml2 refuses them too.
        if (sameName(declared, "UTF-16") || sameName(declared, "UTF16")) {
            m_from = declared;
            m_readable = false;
            return;
        }
        Handler named(xmlFindCharEncodingHandler(declared.c_str()));
        if (!named) {
            // Nothing can read the text as what it says it is.
            m_from = declared;
            m_readable = false;
            m_unknown = true;
            return;
        }
        if (!isUtf8Handler(named.get()))
            decode(named.get(), mark);
        return;
    }
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE: {
        Handler utf16(xmlGetCharEncodingHandler(detected));
        const bool mark = startsWith(data, size, detected == XML_CHAR_ENCODING_UTF16LE ? "\xFF\xFE" : "\xFE\xFF");
        if (utf16)
            decode(utf16.get(), mark ? 2 : 0);
        return;
    }
    case XML_CHAR_ENCODING_EBCDIC: {
        // Which EBCDIC the declaration says, read in the common one.
        Handler common(xmlGetCharEncodingHandler(XML_CHAR_ENCODING_EBCDIC));
        if (!common)
            return;
        const std::string start = decodedStart(common.get(), data, size);
        const std::string declared = declaredEncoding(start.data(), start.size());
        Handler named(declared.empty() ? nullptr : xmlFindCharEncodingHandler(declared.c_str()));
        decode(named ? named.get() : common.get(), 0);
        return;
    }
    default: {
        Handler other(xmlGetCharEncodingHandler(detected));
        if (other)
            decode(other.get(), 0);
        return;
    }
    }
}

void XmlInputText::decode(xmlCharEncodingHandler* handler, size_t skip)
{
    const char* source = m_data + skip;
    const size_t length = m_size - skip;
    m_from = handler->name ? handler->name : "";
    // Decoded a piece at a time straight into the text libxml2 reads, so
    // that the bytes and that text are all a large frame costs here. No
    // encoding libxml2 converts from takes more than three UTF-8 bytes per
    // input byte; the reservation is touched only as far as it is filled.
    constexpr size_t kPiece = 64 * 1024;
    Buffer in(xmlBufferCreateSize(kPiece + 8));
    Buffer out(xmlBufferCreateSize(2 * kPiece + 64));
    m_readable = in && out;
    if (m_readable) {
        try {
            m_decoded.reserve(std::min(3 * length, MaxDecodedBytes + 3 * kPiece) + 4);
        } catch (const std::exception&) {
            m_readable = false;
        }
    }
    size_t fed = 0;
    while (m_readable) {
        if (fed < length && static_cast<size_t>(xmlBufferLength(in.get())) < kPiece) {
            const size_t piece = std::min(kPiece, length - fed);
            if (xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(source + fed), static_cast<int>(piece)) != 0) {
                m_readable = false;
                break;
            }
            fed += piece;
        }
        const int before = xmlBufferLength(in.get());
        if (before == 0)
            break;
        // -2: bytes the converter refuses. It skips a character and goes on,
        // a few bytes a call, so the first refusal ends the text.
        const int converted = xmlCharEncInFunc(handler, out.get(), in.get());
        m_decoded.append(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                         static_cast<size_t>(xmlBufferLength(out.get())));
        xmlBufferEmpty(out.get());
        if (converted == -2) {
            m_readable = false;
            break;
        }
        if (m_decoded.size() > MaxDecodedBytes) {
            m_readable = false;
            m_tooLarge = true;
            break;
        }
        if (xmlBufferLength(in.get()) == before) {
            // A sequence the converter refuses; or the start of one cut off
            // at the end (a character has at most four bytes), which libxml2
            // leaves unread too.
            m_readable = fed == length && before < 4;
            break;
        }
    }
    // A byte-order mark the converter passed on is no character of the text.
    if (startsWith(m_decoded.data(), m_decoded.size(), "\xEF\xBB\xBF"))
        m_decoded.erase(0, 3);
    m_data = m_decoded.data();
    m_size = m_decoded.size();
}
