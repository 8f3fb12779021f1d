/*
 * Turns bytes into base64 text, and a wide text into the base64 of its SHA-1 digest.
 */
#include "protocol/connector/PasswordEncoding.h"

#include "platform/Base64.h"
#include "platform/Digest.h"
#include "protocol/xml/XmlHelpers.h"

std::string base64Encode(const unsigned char* bytes, size_t length)
{
    return platform::Base64::encodeLines(bytes, length);
}

std::string sha1Base64(const std::wstring& text)
{
    const std::string digest = platform::Digest::sha1(toUtf8(text));
    // A SHA-1 digest has 20 bytes, so an empty one means that none was made.
    if (digest.empty())
        return std::string();
    return base64Encode(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}
