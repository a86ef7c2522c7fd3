/*
 * Turns a UTF-16LE credential into UTF-8 in two passes with utfcpp. The first pass only counts
 * output bytes through ByteCounter. The second writes into a SecretBuffer reserved to exactly that
 * count, through SecretAppender, so Append never needs to grow it. The intermediate code units are
 * wiped on every exit, and the buffer wipes itself when destroyed.
 */
#include "mail/secret_buffer.h"

#include <stdexcept>

#include <utf8.h>

namespace {

// utfcpp writes UTF-8 through an output iterator. The first pass only counts the bytes, so that
// the second can write them into a buffer of exactly that size.
class ByteCounter {
public:
    explicit ByteCounter(std::size_t& count) : m_count(&count) {}
    ByteCounter& operator*() { return *this; }
    ByteCounter& operator++() { return *this; }
    ByteCounter operator++(int) { return *this; }
    // The byte itself is dropped; only the count rises.
    ByteCounter& operator=(unsigned char)
    {
        ++*m_count;
        return *this;
    }

private:
    std::size_t* m_count;
};

class SecretAppender {
public:
    explicit SecretAppender(SecretBuffer& buffer) : m_buffer(&buffer) {}
    SecretAppender& operator*() { return *this; }
    SecretAppender& operator++() { return *this; }
    SecretAppender operator++(int) { return *this; }
    SecretAppender& operator=(unsigned char value)
    {
        const char c = static_cast<char>(value);
        // Bytes arrive one at a time; if the two passes produced different counts, Append throws
        // std::length_error.
        m_buffer->Append(&c, 1);
        return *this;
    }

private:
    SecretBuffer* m_buffer;
};

}  // namespace

SecretBuffer::SecretBuffer(std::size_t capacity)
{
    // Reserves only; Append refuses to go past this capacity, so the vector never reallocates and
    // leaves no copy behind.
    m_bytes.reserve(capacity);
}

SecretBuffer::~SecretBuffer()
{
    WipeBytes(m_bytes.data(), m_bytes.size());
}

void SecretBuffer::Append(const char* bytes, std::size_t size)
{
    // Compared as remaining room rather than size + size, which cannot overflow.
    if (size > m_bytes.capacity() - m_bytes.size())
        throw std::length_error("secret buffer would have to grow");
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void WipeBytes(void* bytes, std::size_t size)
{
    // Written through a volatile pointer so that the stores cannot be dropped as dead.
    volatile unsigned char* target = static_cast<unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        target[i] = 0;
}

std::unique_ptr<SecretBuffer> SecretFromUtf16Le(const unsigned char* bytes, std::size_t size)
{
    if (size % 2 != 0)
        return nullptr;
    std::vector<char16_t> units(size / 2);
    // This guard wipes the units on every exit: success, null return or exception.
    struct WipeUnits {
        std::vector<char16_t>& units;
        ~WipeUnits() { WipeBytes(units.data(), units.size() * sizeof(char16_t)); }
    } wipe{units};
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    try {
        std::size_t length = 0;
        // An unpaired surrogate throws here, before any buffer exists, and the catch below turns
        // it into null.
        utf8::utf16to8(units.begin(), units.end(), ByteCounter(length));
        auto secret = std::make_unique<SecretBuffer>(length);
        utf8::utf16to8(units.begin(), units.end(), SecretAppender(*secret));
        return secret;
    } catch (const utf8::exception&) {
        return nullptr;
    }
}
