// Arbitrary bytes through every answer reader and the text helpers they
// stand on: nothing may crash, leak, read out of bounds or throw.
#include "FuzzLogSink.h"
#include "protocol/connector/AssignDeviceRequest.h"
#include "protocol/connector/ErrorMessage.h"
#include "protocol/connector/GetAgentStateRequest.h"
#include "protocol/connector/LoginRequest.h"
#include "protocol/connector/MakeCallRequest.h"
#include "protocol/connector/MonitorStartRequest.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLogSink::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    LoginRequest login;
    login.parseResponse(text);
    MonitorStartRequest monitor;
    monitor.parseResponse(text);
    MakeCallRequest call(nullptr, nullptr, nullptr, nullptr, nullptr);
    call.parseResponse(text);
    GetAgentStateRequest agent(nullptr, nullptr);
    agent.parseResponse(text);
    AssignDeviceRequest assign(nullptr, nullptr, nullptr);
    assign.parseResponse(text);
    ErrorMessage error;
    error.parseResponse(text);

    // The writers must turn any value into well-formed text.
    const std::wstring wide = fromUtf8(text);
    const std::string back = toUtf8(wide);
    if (fromUtf8(back) != wide)
        __builtin_trap();
    const std::string escaped = escapeXml(text);
    for (char c : escaped) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '<' || c == '>' || c == '"' || c == '\'' || (byte < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            __builtin_trap();
    }
    // Only XML characters, as valid UTF-8.
    const std::wstring decoded = fromUtf8(escaped);
    if (toUtf8(decoded) != escaped)
        __builtin_trap();
    for (wchar_t c : decoded) {
        if (!isXmlChar(static_cast<char32_t>(c)))
            __builtin_trap();
    }
    // A name needs no escape: no markup, nothing XML cannot carry.
    if (isXmlName(text) && escapeXml(text) != text)
        __builtin_trap();
    parseIntAtoi(text);
    parseInt64OrZero(text);
    return 0;
}
