// The gathering of one line of a secret from a stream of bytes, shared by console_linux.cpp (the
// terminal and standard input) and console_windows.cpp (standard input). The Windows console is
// read apart: it gives UTF-16 units, drops every CR and ends at Ctrl+Z.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/console.h"

// What one read of a byte gave.
enum class ByteRead {
    Byte,    // one byte, in `byte`
    End,     // the input has ended
    Failed,  // the input cannot be read: `reason` says why, in English
};

// Reads one byte into `byte`; on Failed, sets `reason`. It keeps no copy of the byte.
using ReadOneByte = std::function<ByteRead(char& byte, std::string& reason)>;

// Reads bytes one at a time through `readByte`, so that nothing after the line is taken from the
// input, until LF or the end of the input, into `buffer`; one CR at the line's end (before the LF
// or the input's end) is dropped, after it has counted against `capacity`.
// Read: `size` bytes (no byte is translated: a NUL stays a NUL). Ended: the input ended, or an LF
// came, before any byte. TooLong: more than `capacity` bytes; Unavailable: a read failed, with
// readByte's `reason`. On TooLong and Unavailable the whole buffer is wiped and `size` is 0.
SecretLine GatherSecretLine(const ReadOneByte& readByte, char* buffer, std::size_t capacity, std::size_t& size,
                            std::string& reason);
