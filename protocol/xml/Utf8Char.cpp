/*
 * Decodes one character: the lead byte fixes the length and first payload bits, then each
 * continuation byte adds six more. Every result has a length of at least 1, so a caller that
 * advances by it always moves on.
 */
#include "protocol/xml/Utf8Char.h"

namespace {

const char32_t kReplacement = 0xFFFD;

} // namespace

Utf8Char Utf8Char::at(const char* data, size_t size, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(data[i]);
    if (lead < 0x80)
        return {lead, 1, true};
    size_t length = 0;
    char32_t c = 0;
    // Second-byte bounds exclude overlong forms, surrogates and values
    // above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes in lead position, C0, C1 and F5 to FF end up here.
        return {kReplacement, 1, false};
    }
    size_t taken = 1;
    for (; taken < length; ++taken) {
        if (i + taken >= size)
            return {kReplacement, taken, false};
        const unsigned char next = static_cast<unsigned char>(data[i + taken]);
        const unsigned char lo = (taken == 1) ? low : 0x80;
        const unsigned char hi = (taken == 1) ? high : 0xBF;
        // The offending byte is not counted: E2 82 41 gives length 2, and 41 is read next.
        if (next < lo || next > hi)
            return {kReplacement, taken, false};
        // E2 82 AC builds 0x2, 0x82, then 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true};
}
