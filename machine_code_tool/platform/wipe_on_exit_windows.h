// A scope guard that overwrites a secret's memory, for the Windows files. Header-only; Windows
// files only.
#pragma once

#include <cstddef>

#include <windows.h>

// Overwrites `size` bytes at `bytes` (nothing when null) when it goes out of scope, however the
// scope is left.
class WipeOnExit {
public:
    WipeOnExit(void* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    ~WipeOnExit()
    {
        if (m_bytes)
            SecureZeroMemory(m_bytes, m_size);
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* m_bytes;
    std::size_t m_size;
};
