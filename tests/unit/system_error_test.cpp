#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/system_error.h"

namespace {

// The system's texts end with a period and a line end (Windows: "Connection refused.\r\n"); a
// reason reads them inside a sentence, followed by the number. The same on every system: the codes
// are errno values on Linux and Win32 or Winsock errors on Windows, the first three with a text on
// both; a code that the system has no text for is its number alone.
TEST(SystemErrorText, IsOneLineWithoutItsPeriodAndEndsWithTheNumber)
{
    for (const int code : {1, 2, 5, ECONNREFUSED, 10060, 10061}) {
        const std::string text = SystemErrorText(code);
        const std::string number = "error " + std::to_string(code);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
        if (text == number && code > 5)
            continue;
        const std::string tail = " (" + number + ")";
        ASSERT_GT(text.size(), tail.size()) << code << ": " << text;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        const char last = text[text.size() - tail.size() - 1];
        EXPECT_NE(last, '.') << text;
        EXPECT_NE(last, ' ') << text;
    }
}

}  // namespace
