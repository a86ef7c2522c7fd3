#include "mail/secret_buffer.h"

#include <stdexcept>

SecretBuffer::SecretBuffer(std::size_t capacity)
{
    m_bytes.reserve(capacity);
}

SecretBuffer::~SecretBuffer()
{
    // Written through a volatile pointer so that the stores cannot be dropped as dead.
    volatile char* bytes = m_bytes.data();
    for (std::size_t i = 0; i < m_bytes.size(); ++i)
        bytes[i] = 0;
}

void SecretBuffer::Append(const char* bytes, std::size_t size)
{
    if (size > m_bytes.capacity() - m_bytes.size())
        throw std::length_error("secret buffer would have to grow");
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}
