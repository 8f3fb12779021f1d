/*
 * Owns a heap copy of a byte block and its length; a move hands the block over and leaves the
 * source empty.
 */
#include "Shared/Util/SharedBuffer.h"

#include <cstring>

SharedBuffer::SharedBuffer(const void* bytes, int count)
{
    // A negative count such as -1 would turn into a huge size_t below.
    if (count <= 0 || !bytes)
        return;
    m_data.reset(new unsigned char[static_cast<size_t>(count)]);
    std::memcpy(m_data.get(), bytes, static_cast<size_t>(count));
    m_size = count;
}

SharedBuffer::SharedBuffer(SharedBuffer&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_size(other.m_size)
{
    other.m_size = 0;
}

SharedBuffer& SharedBuffer::operator=(SharedBuffer&& other) noexcept
{
    // Moving onto itself would otherwise end with m_size at 0.
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        other.m_size = 0;
    }
    return *this;
}

void SharedBuffer::reset()
{
    m_data.reset();
    m_size = 0;
}

bool SharedBuffer::operator==(const SharedBuffer& other) const
{
    if (m_size != other.m_size)
        return false;
    // Two empty buffers are equal without passing their null pointers to memcmp.
    return m_size == 0 || std::memcmp(m_data.get(), other.m_data.get(), static_cast<size_t>(m_size)) == 0;
}
