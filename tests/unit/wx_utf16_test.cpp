// The bridge between wxString and the wx-free UTF-16 text of the machine code and mail code.
#include <gtest/gtest.h>

#include "common/wide_to_utf8.h"
#include "common/wx_utf16.h"

namespace {

TEST(WxUtf16, RoundTripsEveryPlane)
{
    const std::u16string text = u"a\u6388\u00e9\U0001F600z";  // ASCII, CJK, Latin-1, an emoji
    const wxString wide = FromU16(text);
    EXPECT_EQ(wide, wxString::FromUTF8("a\xe6\x8e\x88\xc3\xa9\xf0\x9f\x98\x80z"));
    EXPECT_EQ(ToU16(wide), text);
    EXPECT_EQ(FromUtf8(WideToUtf8(ToU16(wide))), wide);
}

TEST(WxUtf16, ALoneSurrogateSurvivesTheBridgeAndEndsTheUtf8)
{
    // The bridge keeps the unit as it is; the UTF-8 conversion is where malformed text stops.
    const std::u16string text =
        u"ab\xd800"
        u"cd";
    EXPECT_EQ(ToU16(FromU16(text)), text);
    EXPECT_EQ(WideToUtf8(ToU16(FromU16(text))), "ab");
}

}  // namespace
