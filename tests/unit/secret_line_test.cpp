/*
 * Exercises GatherSecretLine, which pulls bytes one at a time through a reader callback into a
 * caller's buffer of fixed capacity. It reports the outcome as Read, Ended, TooLong or
 * Unavailable. The Input functor plays the reader: it serves a string, can fail at a chosen
 * position, and its position afterwards shows how many bytes the call took. Each case checks the
 * outcome, the bytes consumed, that nothing lands beyond the capacity, and the failure reason. It
 * also checks that a failed or oversized read leaves size 0 and the buffer zeroed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/secret_line.h"

namespace {

// Outcomes are compared by name so that a failure prints which one came back.
const char* NameOf(SecretLine line)
{
    switch (line) {
    case SecretLine::Read: return "Read";
    case SecretLine::Ended: return "Ended";
    case SecretLine::TooLong: return "TooLong";
    case SecretLine::Unavailable: return "Unavailable";
    }
    return "?";
}

// The input as a stream of bytes, of which the read at `failAt` fails, when it is reached.
struct Input {
    std::string bytes;
    // npos means no read ever fails.
    std::size_t failAt = std::string::npos;
    std::size_t at = 0;

    ByteRead operator()(char& byte, std::string& reason)
    {
        // This test runs before the end test, so a failAt equal to the input's length fails
        // instead of ending.
        if (at == failAt) {
            reason = "the device has gone";
            return ByteRead::Failed;
        }
        if (at == bytes.size())
            return ByteRead::End;
        byte = bytes[at++];
        return ByteRead::Byte;
    }
};

// The buffer gets one extra byte set to kUntouched, and it must still hold it after every call.
constexpr std::size_t kCapacity = 8;
constexpr char kUntouched = '#';

TEST(GatherSecretLine, ReadsOneLineAndNothingAfterIt)
{
    const struct {
        const char* what;
        std::string input;
        std::size_t failAt;
        SecretLine expected;
        std::string line;      // what `buffer` holds, `size` bytes (Read only)
        std::size_t consumed;  // bytes taken from the input
    } cases[] = {
        {"LF ends the line", "secret\nnext\n", std::string::npos, SecretLine::Read, "secret", 7},
        {"CRLF ends the line", "secret\r\nnext\n", std::string::npos, SecretLine::Read, "secret", 8},
        {"the input's end without a line end", "secret", std::string::npos, SecretLine::Read, "secret", 6},
        {"a CR inside the line stays", "a\rb\n", std::string::npos, SecretLine::Read, "a\rb", 4},
        {"one CR only is dropped before the LF", "ab\r\r\n", std::string::npos, SecretLine::Read, "ab\r", 5},
        {"a CR at the input's end is dropped too", "ab\r", std::string::npos, SecretLine::Read, "ab", 3},
        {"a NUL and bytes that are no UTF-8 stay as they are", std::string("a\0b\xff\n", 5), std::string::npos,
         SecretLine::Read, std::string("a\0b\xff", 4), 5},
        {"exactly the capacity", "12345678\n", std::string::npos, SecretLine::Read, "12345678", 9},
        // The CR counts against the capacity before it is dropped.
        {"the capacity and a CRLF", "12345678\r\n", std::string::npos, SecretLine::TooLong, "", 10},
        {"one byte beyond the capacity: the rest of the line is still taken", "123456789\nnext\n", std::string::npos,
         SecretLine::TooLong, "", 10},
        {"an empty input", "", std::string::npos, SecretLine::Ended, "", 0},
        // An empty line ended by LF counts as no line; ended by CRLF it is an empty line.
        {"an LF alone", "\nnext\n", std::string::npos, SecretLine::Ended, "", 1},
        {"a CRLF alone", "\r\nnext\n", std::string::npos, SecretLine::Read, "", 2},
        {"a read fails within the line", "secret\n", 3, SecretLine::Unavailable, "", 3},
        {"a read fails at once", "secret\n", 0, SecretLine::Unavailable, "", 0},
        {"a read fails beyond the capacity", "123456789\n", 9, SecretLine::Unavailable, "", 9},
    };
    for (const auto& c : cases) {
        Input input{c.input, c.failAt};
        std::array<char, kCapacity + 1> buffer{};
        buffer.fill(kUntouched);
        // No case expects this value, so every outcome must set size itself.
        std::size_t size = 99;
        std::string reason;
        // std::ref passes the functor by reference, so input.at shows the bytes consumed after the
        // call.
        const SecretLine got = GatherSecretLine(std::ref(input), buffer.data(), kCapacity, size, reason);
        EXPECT_STREQ(NameOf(got), NameOf(c.expected)) << c.what;
        EXPECT_EQ(input.at, c.consumed) << c.what;
        EXPECT_EQ(buffer[kCapacity], kUntouched) << c.what << ": written beyond the capacity";
        EXPECT_EQ(reason, got == SecretLine::Unavailable ? "the device has gone" : "") << c.what;
        if (got == SecretLine::Read || got == SecretLine::Ended) {
            EXPECT_EQ(std::string(buffer.data(), size), c.line) << c.what;
            // Nothing of the line is left beyond `size` (a dropped CR is overwritten).
            for (std::size_t i = size; i < kCapacity; ++i)
                EXPECT_TRUE(buffer[i] == kUntouched || buffer[i] == '\0')
                    << c.what << ": byte " << i << " is " << static_cast<int>(buffer[i]);
        } else {
            // TooLong and Unavailable both report size 0 and zero the whole capacity, leaving no
            // part of the line behind.
            EXPECT_EQ(size, 0u) << c.what;
            EXPECT_EQ(std::string(buffer.data(), kCapacity), std::string(kCapacity, '\0')) << c.what << ": not wiped";
        }
    }
}

}  // namespace
