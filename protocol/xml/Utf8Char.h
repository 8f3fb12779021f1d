#pragma once

#include <cstddef>

// One character of a UTF-8 text as the escape, the name check and the size
// check of documents read it. A broken sequence, an overlong form, an encoded
// surrogate or a value above U+10FFFF is invalid and gives U+FFFD; reading
// resumes at the byte that broke it.
struct Utf8Char
{
    char32_t c;
    size_t length;
    bool valid;

    // The character that starts at data[i] (i < size).
    static Utf8Char at(const char* data, size_t size, size_t i);
};
