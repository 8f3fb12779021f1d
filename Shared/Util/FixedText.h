#pragma once

#include <cstddef>

// Text built into a caller's fixed buffer, without the heap or locks, so the
// crash path can use it. Appends while the text fits, always keeps the buffer
// zero-terminated, and once something did not fit appends nothing more and
// reports it.
class FixedText
{
public:
    FixedText(char* out, size_t capacity)
        : m_out(out)
        , m_capacity(capacity)
    {
        if (m_capacity > 0)
            m_out[0] = '\0';
        else
            m_ok = false;
    }

    bool put(char c)
    {
        // One byte stays for the terminating zero.
        if (!m_ok || m_length + 1 >= m_capacity)
            return m_ok = false;
        m_out[m_length++] = c;
        m_out[m_length] = '\0';
        return true;
    }
    bool text(const char* text)
    {
        for (; *text; ++text) {
            if (!put(*text))
                return false;
        }
        return m_ok;
    }
    // value in base (2 to 16), zero-padded to width digits.
    bool number(unsigned long long value, int width, unsigned base = 10)
    {
        char digits[64];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value > 0 && count < 64);
        while (count < width && count < 64)
            digits[count++] = '0';
        while (count > 0) {
            if (!put(digits[--count]))
                return false;
        }
        return m_ok;
    }

    bool ok() const { return m_ok; }
    size_t length() const { return m_length; }

private:
    char* m_out;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_ok = true;
};
