/*
 * Reads values out of a dump held in memory by their offset from its start, with u32 as the base
 * of the other number reads. An offset past the end gives 0, so a dump cut short yields zeros and
 * not a read outside the array.
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

// A minidump read back: its streams by type, and the few fields the checks need.
class DumpReader
{
public:
    explicit DumpReader(const QByteArray& bytes)
        : bytes_(bytes)
    {}

    uint32_t u32(size_t at) const
    {
        uint32_t value = 0;
        if (at + 4 <= static_cast<size_t>(bytes_.size()))
            std::memcpy(&value, bytes_.constData() + at, 4);
        return value;
    }
    uint64_t u64(size_t at) const { return u32(at) | (uint64_t{u32(at + 4)} << 32); }

    bool valid() const { return bytes_.size() >= 32 && u32(0) == 0x504d444d; }

    std::map<uint32_t, std::pair<uint32_t, uint32_t>> streams() const // type -> (size, rva)
    {
        std::map<uint32_t, std::pair<uint32_t, uint32_t>> result;
        const uint32_t count = u32(8);
        const uint32_t directory = u32(12);
        // An entry takes 12 bytes: type, size, offset. Entry 2 thus starts 24 bytes into the
        // directory. If a type occurs twice, the later entry wins.
        for (uint32_t i = 0; i < count; ++i)
            result[u32(directory + i * 12)] = {u32(directory + i * 12 + 4), u32(directory + i * 12 + 8)};
        return result;
    }

    std::string string(uint32_t rva) const
    {
        std::string text;
        // The length counts bytes, not characters: 8 means four UTF-16 units, which start 4 bytes
        // further on.
        const uint32_t length = u32(rva);
        for (uint32_t i = 0; i < length / 2; ++i) {
            const uint16_t unit = static_cast<uint16_t>(u32(rva + 4 + i * 2) & 0xffff);
            text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        return text;
    }

    QByteArray raw(uint32_t rva, uint32_t size) const
    {
        return bytes_.mid(static_cast<int>(rva), static_cast<int>(size));
    }

private:
    QByteArray bytes_;
};
