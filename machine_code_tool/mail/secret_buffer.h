// Bytes of a credential. The buffer is sized once and never grows, so no stale copy is left
// behind in freed memory; it is neither copied nor moved, and it is overwritten when it dies.
#pragma once

#include <cstddef>
#include <memory>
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

// Overwrites `size` bytes at `bytes` with zeros, in a way the compiler cannot drop as dead stores.
void WipeBytes(void* bytes, std::size_t size);

// A secret given as UTF-16LE (two bytes per code unit, as Windows keeps text), converted to UTF-8
// in a buffer of exactly its size. Null when the bytes are not well-formed UTF-16: an odd number
// of bytes, or a surrogate that is not part of a pair. A secret cannot be cut short or patched up
// the way displayed text can; it would only be another secret.
std::unique_ptr<SecretBuffer> SecretFromUtf16Le(const unsigned char* bytes, std::size_t size);
