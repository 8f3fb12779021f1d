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

// Where the tag whose attributes start at from stops: at its ">", or at a
// "<" outside quoted values that cuts it short (quoted values may hold both);
// npos when a quoted value or the text ends first.
size_t scanTag(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = text.find(c, i + 1);
            if (i == std::string::npos)
                return std::string::npos;
        } else if (c == '>' || c == '<') {
            return i;
        }
    }
    return std::string::npos;
}

// The ">" that ends the tag whose attributes start at from; npos for a tag
// that never ends.
size_t findTagEnd(const std::string& text, size_t from)
{
    const size_t stop = scanTag(text, from);
    return stop != std::string::npos && text[stop] == '>' ? stop : std::string::npos;
}

// Where the end tag at text[at] ("</name", blanks, ">") ends, past its ">";
// nameEnd receives the end of its name. npos for a "</" that is no end tag.
size_t endTagEnd(const std::string& text, size_t at, size_t* nameEnd)
{
    size_t cursor = at + 2;
    while (cursor < text.size() && isNameChar(text[cursor]))
        ++cursor;
    *nameEnd = cursor;
    if (cursor == at + 2)
        return std::string::npos;
    while (cursor < text.size() && isBlank(text[cursor]))
        ++cursor;
    return cursor < text.size() && text[cursor] == '>' ? cursor + 1 : std::string::npos;
}

bool startsWith(const std::string& text, size_t at, std::string_view prefix)
{
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Where the end tag "</qualified>" that closes the element whose content
// starts at from begins; npos when the text ends first. A closing tag inside
// a CDATA section, a comment or a processing instruction is text, and one of
// an element nested in the content closes only that. A construct that never
// ends runs to the end of the text, so the mask does too. One pass.
size_t findClosingTag(const std::string& text, size_t from, std::string_view qualified)
{
    // Sections whose content is text up to their terminator.
    static const struct
    {
        std::string_view open;
        std::string_view close;
    } opaque[] = {{"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}};

    size_t depth = 0; // elements open inside the content
    size_t at = from;
    while ((at = text.find('<', at)) != std::string::npos) {
        bool skipped = false;
        for (const auto& section : opaque) {
            if (startsWith(text, at, section.open)) {
                const size_t close = text.find(section.close, at + section.open.size());
                if (close == std::string::npos)
                    return std::string::npos;
                at = close + section.close.size();
                skipped = true;
                break;
            }
        }
        if (skipped)
            continue;
        if (startsWith(text, at, "</")) {
            size_t nameEnd = 0;
            const size_t end = endTagEnd(text, at, &nameEnd);
            if (end == std::string::npos) {
                at += 2;
                continue;
            }
            if (depth == 0 && std::string_view(text.data() + at + 2, nameEnd - at - 2) == qualified)
                return at;
            // An end tag of another name at the top of the content closes
            // nothing of ours: the mask goes on.
            if (depth > 0)
                --depth;
            at = end;
            continue;
        }
        if (at + 1 < text.size() && isNameChar(text[at + 1])) {
            size_t cursor = at + 1;
            while (cursor < text.size() && isNameChar(text[cursor]))
                ++cursor;
            const size_t stop = scanTag(text, cursor);
            if (stop == std::string::npos)
                return std::string::npos;
            if (text[stop] == '<') {
                // Cut short by the next "<": it was text.
                at = stop;
                continue;
            }
            if (text[stop - 1] != '/')
                ++depth;
            at = stop + 1;
            continue;
        }
        ++at;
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
