#pragma once

#include <string>
#include <vector>

// Texts a user or the server may put into any written field, each with what
// a strict XML reader gives back once a writer has escaped it: markup stays
// text, control bytes become blanks, and whatever is no XML character
// (invalid UTF-8, encoded surrogates, U+FFFE, U+FFFF) becomes U+FFFD, one per
// broken sequence. No text is blank only, so the rule readers take each as a
// value.
struct HostileText
{
    std::string text;
    std::string readBack;
};

inline const std::vector<HostileText>& hostileTexts()
{
    static const std::vector<HostileText> texts = {
        {"\"quoted\" 'single'", "\"quoted\" 'single'"},
        {"<tag attr=\"1\">&amp;</tag>", "<tag attr=\"1\">&amp;</tag>"},
        {"end ]]> of data", "end ]]> of data"},
        {"bell\x07tab\tvt\x0b"
         "esc\x1b",
         "bell tab\tvt esc "},
        {std::string("nul\0byte", 8), "nul byte"},
        {"line\r\nbreak", "line\nbreak"},
        {"grin \xF0\x9F\x98\x80 and \xF0\x90\x8D\x88", "grin \xF0\x9F\x98\x80 and \xF0\x90\x8D\x88"},
        // The last characters before and after the gaps XML leaves, and
        // U+FFFD itself, pass unchanged.
        {"\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF",
         "\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF"},
        // Invalid UTF-8: stray bytes, a sequence cut at the end and in the
        // middle, an overlong form, a value above U+10FFFF.
        {"bad \xff\xfe utf-8 \xc3", "bad \xEF\xBF\xBD\xEF\xBF\xBD utf-8 \xEF\xBF\xBD"},
        {"cut \xE4\xB8x", "cut \xEF\xBF\xBDx"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past \xF4\x90\x80\x80", "past \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Encoded surrogates: a high one, a low one, and a pair (U+1F600 as
        // CESU-8); ED is no lead of a surrogate, so each byte is one U+FFFD.
        {"high \xED\xA0\x80", "high \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"low \xED\xBF\xBF", "low \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"pair \xED\xA0\xBD\xED\xB8\x80",
         "pair \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Characters XML cannot carry even as references.
        {"not a char \xEF\xBF\xBE", "not a char \xEF\xBF\xBD"},
        {"nor \xEF\xBF\xBF this", "nor \xEF\xBF\xBD this"},
    };
    return texts;
}
