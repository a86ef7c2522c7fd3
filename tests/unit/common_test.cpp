#include <gtest/gtest.h>

#include "common/count.h"
#include "common/wide_to_utf8.h"

namespace {

struct Utf8Case {
    const char* what;
    std::u16string input;
    std::string expected;
};

TEST(WideToUtf8, ConvertsAndStopsAtFirstMalformedUnit)
{
    const Utf8Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"abc", "abc"},
        {"two- and three-byte forms", u"\u00e9\u6388", "\xc3\xa9\xe6\x8e\x88"},
        {"surrogate pair is one 4-byte code point", u"a\xd83d\xde00z", "a\xf0\x9f\x98\x80z"},
        {"lead surrogate at the end", u"ab\xd800", "ab"},
        {"lead surrogate followed by a non-trail unit", u"ab\xd800x", "ab"},
        {"lone trail surrogate", u"ab\xdc00yz", "ab"},
        {"malformed unit first",
         u"\xdc00"
         u"abc",
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(c.input), c.expected) << c.what;
}

TEST(WideToUtf8Replacing, WritesReplacementCharacterForEachMalformedUnitAndGoesOn)
{
    const std::string fffd = "\xef\xbf\xbd";
    const Utf8Case cases[] = {
        {"well-formed text is converted as WideToUtf8 does", u"a\u00e9\u6388\xd83d\xde00z",
         "a\xc3\xa9\xe6\x8e\x88\xf0\x9f\x98\x80z"},
        {"lead surrogate at the end", u"ab\xd800", "ab" + fffd},
        {"lead surrogate followed by a non-trail unit keeps that unit", u"ab\xd800x", "ab" + fffd + "x"},
        {"lone trail surrogate", u"ab\xdc00yz", "ab" + fffd + "yz"},
        {"two leads before a trail: the second pairs with it", u"\xd800\xd83d\xde00", fffd + "\xf0\x9f\x98\x80"},
        {"trail before lead is two malformed units", u"\xdc00\xd800", fffd + fffd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8Replacing(c.input), c.expected) << c.what;
}

TEST(ParseCount, ReadsTheLeadingNumberLikeToLong)
{
    const struct {
        const char* what;
        std::u16string input;
        long expected;
    } cases[] = {
        {"empty", u"", 0},
        {"plain", u"5", 5},
        {"leading zeros", u"0012", 12},
        {"zero", u"0", 0},
        {"negative (pasted)", u"-3", -3},
        {"explicit plus", u"+4", 4},
        {"leading blanks", u"  7", 7},
        {"trailing text after the number", u"12abc", 12},
        {"no leading number", u"abc", 0},
        {"sign alone", u"-", 0},
        {"largest 32-bit value", u"2147483647", 2147483647L},
        {"smallest 32-bit value", u"-2147483648", -2147483647L - 1},
        {"just past the 32-bit range", u"2147483648", 0},
        {"just below the 32-bit range", u"-2147483649", 0},
        {"far out of range", u"99999999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCount(c.input), c.expected) << c.what;
}

}  // namespace
