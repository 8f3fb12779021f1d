#pragma once

#include <memory>

// An owned block of bytes: one record going into or coming out of a
// SharedMemoryImpl list. Move-only; a moved-from buffer is empty.
class SharedBuffer
{
public:
    SharedBuffer() = default;
    // Copies count bytes (none when count is not positive).
    SharedBuffer(const void* bytes, int count);
    SharedBuffer(SharedBuffer&& other) noexcept;
    SharedBuffer& operator=(SharedBuffer&& other) noexcept;
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;
    ~SharedBuffer() = default;

    void reset();
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const unsigned char* data() const { return m_data.get(); }

    // Equal sizes and equal bytes.
    bool operator==(const SharedBuffer& other) const;
    bool operator!=(const SharedBuffer& other) const { return !(*this == other); }

private:
    std::unique_ptr<unsigned char[]> m_data;
    int m_size = 0;
};
