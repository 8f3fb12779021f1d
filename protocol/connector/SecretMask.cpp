#include "protocol/connector/SecretMask.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void starRange(std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        text[i] = '*';
}

void maskElements(std::string& text, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    size_t position = 0;
    while ((position = text.find(open, position)) != std::string::npos) {
        const size_t valueBegin = position + open.size();
        const size_t valueEnd = text.find(close, valueBegin);
        if (valueEnd == std::string::npos)
            return;
        starRange(text, valueBegin, valueEnd);
        position = valueEnd + close.size();
    }
}

void maskAttributes(std::string& text, const std::string& name)
{
    size_t position = 0;
    while ((position = text.find(name, position)) != std::string::npos) {
        size_t cursor = position + name.size();
        position = cursor;
        while (cursor < text.size() && isBlank(text[cursor]))
            ++cursor;
        if (cursor >= text.size() || text[cursor] != '=')
            continue;
        ++cursor;
        while (cursor < text.size() && isBlank(text[cursor]))
            ++cursor;
        if (cursor >= text.size() || (text[cursor] != '"' && text[cursor] != '\''))
            continue;
        const char quote = text[cursor];
        const size_t valueBegin = cursor + 1;
        const size_t valueEnd = text.find(quote, valueBegin);
        if (valueEnd == std::string::npos)
            return;
        starRange(text, valueBegin, valueEnd);
        position = valueEnd + 1;
    }
}

} // namespace

void MaskSecret(std::string& text, const std::string& name, bool elementForm)
{
    if (name.empty())
        return;
    if (elementForm)
        maskElements(text, name);
    else
        maskAttributes(text, name);
}

std::string MaskSentSecrets(const std::string& body)
{
    std::string masked = body;
    if (masked.find("<loginRequest") != std::string::npos) {
        MaskSecret(masked, "pwd", true);
    } else if (masked.find("<ChangePassword") != std::string::npos) {
        MaskSecret(masked, "old", true);
        MaskSecret(masked, "new", true);
    } else if (masked.find("<ValidatePassword") != std::string::npos) {
        MaskSecret(masked, "password", true);
    }
    return masked;
}

std::string MaskReceivedSecrets(const std::string& body)
{
    std::string masked = body;
    if (masked.find("<loginResponce") != std::string::npos) {
        MaskSecret(masked, "softPhonePwd", false);
        MaskSecret(masked, "screenSharingTokenString", false);
    }
    return masked;
}
