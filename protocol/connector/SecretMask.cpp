#include "protocol/connector/SecretMask.h"

#include <string_view>
#include <vector>

namespace {

// Every element or attribute name under which a secret travels. A row with a
// context counts only in a body that contains that text: "old" and "new" are
// passwords inside a password change and ordinary words elsewhere.
struct SecretName
{
    const char* name;
    const char* onlyWithin;
};

const SecretName kSecretNames[] = {
    {"pwd", nullptr},                      // login password: plain, digest or single-sign-on token
    {"password", nullptr},                 // password validation
    {"old", "<ChangePassword"},            // password change
    {"new", "<ChangePassword"},            // password change
    {"NewPsw", nullptr},                   // a device's new password ("DevicePswChanged")
    {"softPhonePwd", nullptr},             // soft-phone password of the login answer
    {"screenSharingTokenString", nullptr}, // screen-sharing token of the login answer
    {"token_string", nullptr},             // screen-sharing token event
    {"janusToken", nullptr},               // video-room token
};

using Names = std::vector<std::string_view>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// XML name characters, loosely: bytes of multi-byte UTF-8 characters count.
bool isNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == '.' || u == ':' || u >= 0x80;
}

// The name without its namespace prefix.
std::string_view localName(std::string_view qualified)
{
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool isSecretName(const Names& names, std::string_view name)
{
    for (std::string_view secret : names) {
        if (secret == name)
            return true;
    }
    return false;
}

void starRange(std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        text[i] = '*';
}

// The ">" that ends the tag whose attributes start at from; quoted attribute
// values may hold ">". npos for a tag that never ends.
size_t findTagEnd(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = text.find(c, i + 1);
            if (i == std::string::npos)
                return std::string::npos;
        } else if (c == '>') {
            return i;
        } else if (c == '<') {
            return std::string::npos;
        }
    }
    return std::string::npos;
}

// Where "</qualified>" (blanks allowed before ">") begins, or npos.
size_t findClosingTag(const std::string& text, size_t from, std::string_view qualified)
{
    const std::string close = "</" + std::string(qualified);
    for (size_t at = text.find(close, from); at != std::string::npos; at = text.find(close, at + 1)) {
        size_t cursor = at + close.size();
        while (cursor < text.size() && isBlank(text[cursor]))
            ++cursor;
        if (cursor < text.size() && text[cursor] == '>')
            return at;
    }
    return std::string::npos;
}

void maskElements(std::string& text, const Names& names)
{
    size_t position = 0;
    while ((position = text.find('<', position)) != std::string::npos) {
        const size_t nameBegin = position + 1;
        size_t nameEnd = nameBegin;
        while (nameEnd < text.size() && isNameChar(text[nameEnd]))
            ++nameEnd;
        position = nameEnd;
        // "</", "<!", "<?" and stray "<" name no element.
        if (nameEnd == nameBegin)
            continue;
        const std::string_view qualified(text.data() + nameBegin, nameEnd - nameBegin);
        if (!isSecretName(names, localName(qualified)))
            continue;
        const size_t tagEnd = findTagEnd(text, nameEnd);
        if (tagEnd == std::string::npos)
            continue;
        position = tagEnd + 1;
        if (text[tagEnd - 1] == '/')
            continue; // <name/> holds nothing
        const std::string qualifiedName(qualified);
        size_t valueEnd = findClosingTag(text, tagEnd + 1, qualifiedName);
        if (valueEnd == std::string::npos)
            valueEnd = text.size();
        starRange(text, tagEnd + 1, valueEnd);
        position = valueEnd;
    }
}

void maskAttributes(std::string& text, const Names& names)
{
    size_t position = 0;
    while ((position = text.find('=', position)) != std::string::npos) {
        const size_t equals = position;
        position = equals + 1;
        size_t nameEnd = equals;
        while (nameEnd > 0 && isBlank(text[nameEnd - 1]))
            --nameEnd;
        size_t nameBegin = nameEnd;
        while (nameBegin > 0 && isNameChar(text[nameBegin - 1]))
            --nameBegin;
        if (nameBegin == nameEnd)
            continue;
        const std::string_view qualified(text.data() + nameBegin, nameEnd - nameBegin);
        if (!isSecretName(names, localName(qualified)))
            continue;
        size_t cursor = equals + 1;
        while (cursor < text.size() && isBlank(text[cursor]))
            ++cursor;
        if (cursor >= text.size() || (text[cursor] != '"' && text[cursor] != '\''))
            continue;
        const size_t valueBegin = cursor + 1;
        size_t valueEnd = text.find(text[cursor], valueBegin);
        if (valueEnd == std::string::npos)
            valueEnd = text.size();
        starRange(text, valueBegin, valueEnd);
        position = valueEnd;
    }
}

std::string maskAll(const std::string& body)
{
    Names names;
    for (const SecretName& row : kSecretNames) {
        if (!row.onlyWithin || body.find(row.onlyWithin) != std::string::npos)
            names.emplace_back(row.name);
    }
    std::string masked = body;
    maskElements(masked, names);
    maskAttributes(masked, names);
    return masked;
}

} // namespace

bool MayHoldSecrets(const std::string& body)
{
    // Masking changes only a value under a secret name, so a body that does
    // not contain any of the names comes out of it unchanged.
    for (const SecretName& row : kSecretNames) {
        if (body.find(row.name) != std::string::npos &&
            (!row.onlyWithin || body.find(row.onlyWithin) != std::string::npos))
            return true;
    }
    return false;
}

void MaskSecret(std::string& text, const std::string& name, bool elementForm)
{
    if (name.empty())
        return;
    const Names names{name};
    if (elementForm)
        maskElements(text, names);
    else
        maskAttributes(text, names);
}

std::string MaskSentSecrets(const std::string& body)
{
    return maskAll(body);
}

std::string MaskReceivedSecrets(const std::string& body)
{
    return maskAll(body);
}
