// Bytes of a credential. The buffer is sized once and never grows, so no stale copy is left
// behind in freed memory; it is neither copied nor moved, and it is overwritten when it dies.
#pragma once

#include <cstddef>
#include <vector>

class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t capacity);
    ~SecretBuffer();
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    // Appends within the capacity given at construction; throws std::length_error beyond it.
    void Append(const char* bytes, std::size_t size);

    const char* Data() const { return m_bytes.data(); }
    std::size_t Size() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.empty(); }

private:
    std::vector<char> m_bytes;
};
