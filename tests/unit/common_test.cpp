/*
 * Unit tests for the shared text helpers. They cover UTF-16 to UTF-8 conversion, which either
 * stops at the first malformed unit or replaces each one with U+FFFD, and finding that unit. They
 * also cover strict UTF-8 checking, which reports the offset and kind of the first fault and
 * describes it. The remaining tests cover the control-character and line-number helpers and
 * reading a leading count. Each test runs a table of cases through its function and streams the
 * case's label into any failure message.
 */
#include <gtest/gtest.h>

#include "common/byte_text.h"
#include "common/count.h"
#include "common/wide_to_utf8.h"

namespace {

// One input and its expected bytes, shared by both conversion tests.
struct Utf8Case {
    const char* what;
    std::u16string input;
    std::string expected;
};

TEST(WideToUtf8, ConvertsAndStopsAtFirstMalformedUnit)
{
    // A surrogate pair converts as one code point: D83D and DE00 give 0x3D * 0x400 + 0x200 +
    // 0x10000 = U+1F600, which takes four bytes in UTF-8. Any unpaired surrogate cuts the output
    // at that point, even when text follows.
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
    // Each malformed unit becomes one U+FFFD, and conversion resumes at the next unit. After an
    // unpaired lead, the next unit is looked at afresh, so a non-trail unit is kept and a second
    // lead can still pair.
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

TEST(FindLoneSurrogate, NamesTheFirstUnitThatWideToUtf8StopsAt)
{
    // The index is where WideToUtf8 would stop. In D83D DE00 DC00 the pair is well formed and the
    // trail at index 2 is lone. npos means the whole text converts.
    const struct {
        std::u16string text;
        std::size_t expected;
    } cases[] = {
        {u"", std::u16string::npos},
        {u"a\u00e9\xd83d\xde00z", std::u16string::npos},
        {u"ab\xd800", 2},
        {u"ab\xd800x", 2},
        {u"\xd83d\xde00\xdc00", 2},
        {u"\xdc00\xd800", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLoneSurrogate(c.text), c.expected) << c.expected;
}

// The one reader of UTF-8 for bytes from outside: RFC 3629 exactly, each way of not being UTF-8
// named, at the offset of the sequence where it starts.
TEST(Utf8, StrictAsRfc3629WithTheFirstFaultNamed)
{
    // npos as the offset marks a valid case, and valid cases skip the fault checks.
    constexpr std::size_t kValid = std::string::npos;
    const struct {
        const char* what;
        std::string bytes;
        std::size_t offset;  // of the first fault
        Utf8Fault fault;
        std::string description;  // what DescribeInvalidUtf8 says of it
    } cases[] = {
        {"empty", "", kValid, Utf8Fault::None, ""},
        {"ASCII, controls included", std::string("a\tb\x1b\0", 5), kValid, Utf8Fault::None, ""},
        {"the shortest and longest of each length",
         "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", kValid, Utf8Fault::None, ""},
        {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80", kValid, Utf8Fault::None, ""},
        {"a byte order mark and Chinese", "\xef\xbb\xbf\xe6\x8e\x88\xe6\x9d\x83", kValid, Utf8Fault::None, ""},
        {"a continuation byte alone", "ab\x80", 2, Utf8Fault::NoLead,
         "not UTF-8 at byte offset 2: 80 begins no UTF-8 character"},
        {"FF", "\xff", 0, Utf8Fault::NoLead, "not UTF-8 at byte offset 0: FF begins no UTF-8 character"},
        {"a five-byte form", "\xf8\x88\x80\x80\x80", 0, Utf8Fault::NoLead, "not UTF-8 at byte offset 0: F8 begins"},
        {"overlong \"/\" in two bytes", "\xc0\xaf", 0, Utf8Fault::Overlong,
         "not UTF-8 at byte offset 0: C0 AF is an overlong form of U+002F"},
        {"overlong \"/\" in three bytes", "x\xe0\x80\xaf", 1, Utf8Fault::Overlong,
         "not UTF-8 at byte offset 1: E0 80 AF is an overlong form of U+002F"},
        {"overlong U+07FF", "\xe0\x9f\xbf", 0, Utf8Fault::Overlong, "E0 9F BF is an overlong form of U+07FF"},
        {"overlong U+FFFF", "\xf0\x8f\xbf\xbf", 0, Utf8Fault::Overlong, "F0 8F BF BF is an overlong form of U+FFFF"},
        {"the first surrogate", "Ex\xed\xa0\x80", 2, Utf8Fault::Surrogate,
         "not UTF-8 at byte offset 2: ED A0 80 encodes a UTF-16 surrogate (U+D800)"},
        {"the last surrogate", "\xed\xbf\xbf", 0, Utf8Fault::Surrogate, "ED BF BF encodes a UTF-16 surrogate (U+DFFF)"},
        {"a surrogate pair one by one (CESU-8)", "\xed\xa0\xbd\xed\xb8\x80", 0, Utf8Fault::Surrogate, "(U+D83D)"},
        {"just past U+10FFFF", "\xf4\x90\x80\x80", 0, Utf8Fault::PastLast,
         "not UTF-8 at byte offset 0: F4 90 80 80 encodes U+110000, past U+10FFFF"},
        {"far past it", "\xf7\xbf\xbf\xbf", 0, Utf8Fault::PastLast, "encodes U+1FFFFF, past U+10FFFF"},
        {"cut short by the end", "ok\xe6\x8e", 2, Utf8Fault::CutShort,
         "not UTF-8 at byte offset 2: E6 8E is cut short (E6 begins a character of 3 bytes)"},
        {"cut short by a letter", "\xf0\x9f\x98z", 0, Utf8Fault::CutShort, "F0 9F 98 is cut short"},
        {"GBK", "\xca\xbe\xc0\xfd", 2, Utf8Fault::CutShort, "C0 is cut short (C0 begins a character of 2 bytes)"},
    };
    for (const auto& c : cases) {
        // FindInvalidUtf8 and IsUtf8 must agree. The offset is that of the sequence's first byte,
        // e.g. 1 for x E0 80 AF.
        EXPECT_EQ(FindInvalidUtf8(c.bytes), c.offset) << c.what;
        EXPECT_EQ(IsUtf8(c.bytes), c.offset == kValid) << c.what;
        if (c.offset == kValid)
            continue;
        // The kind of fault comes from decoding the sequence at that offset again.
        EXPECT_EQ(Utf8SequenceAt(c.bytes, c.offset).m_fault, c.fault) << c.what;
        // The expected description may appear anywhere in the message, so some cases give only its
        // tail.
        EXPECT_NE(DescribeInvalidUtf8(c.bytes, c.offset).find(c.description), std::string::npos)
            << c.what << ": " << DescribeInvalidUtf8(c.bytes, c.offset);
        // Every fault is one U+FFFD in the repaired text, which is UTF-8.
        EXPECT_TRUE(IsUtf8(ValidUtf8(c.bytes))) << c.what;
    }
    // Every fault becomes one U+FFFD, whatever its length: the three-byte surrogate, the lone FF
    // and the truncated E6 8E at the end give one each.
    EXPECT_EQ(ValidUtf8("a\xed\xa0\x80"
                        "b\xff"
                        "c\xe6\x8e"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd"
              "c\xef\xbf\xbd");
}

TEST(Utf8, ControlCharactersAndLines)
{
    // C0 controls, DEL and C1 controls all count as control characters.
    EXPECT_TRUE(HoldsControlCharacter("a\tb"));
    EXPECT_TRUE(HoldsControlCharacter("a\x7f"));
    EXPECT_TRUE(HoldsControlCharacter("a\xc2\x85"));  // NEL, C1
    EXPECT_FALSE(HoldsControlCharacter("\xc2\xa0\xe3\x80\x80 \xe6\x8e\x88"));
    // Bytes that are not UTF-8 decode to no character, so they hold no control character either.
    EXPECT_FALSE(HoldsControlCharacter("\xed\xa0\x80"));  // not UTF-8: no character at all
    EXPECT_EQ(LineOfOffset("a\nb\nc", 0), 1);
    EXPECT_EQ(LineOfOffset("a\nb\nc", 1), 1);
    EXPECT_EQ(LineOfOffset("a\nb\nc", 2), 2);
    EXPECT_EQ(LineOfOffset("a\nb\nc", 4), 3);
}

// Blanks and a sign before the number are accepted, and text after the digits is ignored. Anything
// outside the signed 32-bit range reads as 0 rather than being clamped.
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
