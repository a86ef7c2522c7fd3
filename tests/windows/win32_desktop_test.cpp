// The Win32 desktop functions under Wine: the clipboard read back as another program would read
// it, and the UI language id of the locale that run_under_wine.cmake starts Wine in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "platform/desktop.h"

namespace {

// The CF_UNICODETEXT block on the clipboard, up to its first zero unit; `units` gets the number
// of units the block has room for.
bool ReadClipboardText(std::u16string& text, std::size_t& units)
{
    if (!OpenClipboard(nullptr))
        return false;
    bool read = false;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* data = static_cast<const char16_t*>(GlobalLock(block))) {
            units = GlobalSize(block) / sizeof(char16_t);
            std::size_t n = 0;
            while (n < units && data[n] != 0)
                ++n;
            text.assign(data, n);
            GlobalUnlock(block);
            read = true;
        }
    }
    CloseClipboard();
    return read;
}

std::string Units(const std::u16string& text)
{
    std::string out;
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

TEST(Win32Clipboard, TextReadsBackUnitForUnit)
{
    const struct {
        const char* what;
        std::u16string text;
    } cases[] = {
        {"ASCII", u"Machine code: QkZF"},
        {"CJK", u"\u673A\u5668\u7801 \u7533\u8BF7"},
        {"LF line ends stay LF", u"line 1\nline 2\n"},
        {"CRLF stays CRLF", u"a\r\nb"},
        {"surrogate pair", u"a\U0001F600b"},
        {"empty text replaces what was there", u""},
    };
    for (const auto& c : cases) {
        CopyTextToClipboard(u"something else");
        CopyTextToClipboard(c.text);
        std::u16string back;
        std::size_t units = 0;
        ASSERT_TRUE(ReadClipboardText(back, units)) << c.what << ": no Unicode text on the clipboard";
        EXPECT_EQ(Units(back), Units(c.text)) << c.what;
        EXPECT_GE(units, c.text.size() + 1) << c.what << ": no room for the terminating zero";
    }
}

TEST(Win32UiLanguage, FollowsTheLocale)
{
    const int id = GetUiLanguageId();
    // A language identifier: a primary language in the low 10 bits, a sublanguage above.
    EXPECT_GT(id & 0x3FF, 0) << id;
    EXPECT_LT(id, 0x10000) << id;
    const char* expected = std::getenv("MCT_EXPECTED_UI_LANGUAGE");
    if (expected == nullptr)
        GTEST_SKIP() << "no expected language given; got " << id;
    EXPECT_EQ(id, std::atoi(expected));
}

}  // namespace
