// The subject's encoded words: whole characters only, at most 75 characters each, Q form, and
// decoding back to exactly the bytes that went in; and the form of the Message-ID.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mail/encoded_words.h"
#include "mail/request_message.h"

namespace {

const std::string kOpen = "=?UTF-8?q?";
const std::string kClose = "?=";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits folded encoded words at CRLF SPACE.
std::vector<std::string> SplitWords(const std::string& encoded)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t fold = encoded.find("\r\n ", start);
        words.push_back(encoded.substr(start, fold - start));
        if (fold == std::string::npos)
            return words;
        start = fold + 3;
    }
}

// Decodes one Q word on its own, as a reader that does not join words would; sets `error` when
// the word is malformed.
std::string DecodeWord(const std::string& word, std::string& error)
{
    if (word.compare(0, kOpen.size(), kOpen) != 0 || word.size() < kOpen.size() + kClose.size() ||
        word.compare(word.size() - kClose.size(), kClose.size(), kClose) != 0) {
        error = "not a Q word of UTF-8: " + word;
        return {};
    }
    const std::string payload = word.substr(kOpen.size(), word.size() - kOpen.size() - kClose.size());
    std::string out;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            const bool complete = i + 2 < payload.size();
            const int high = complete ? HexValue(payload[i + 1]) : -1;
            const int low = complete ? HexValue(payload[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = "bad escape in " + word;
                return {};
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c <= ' ' || c >= 0x7F || c == '?') {
            error = "unencoded byte in " + word;
            return {};
        } else {
            out += c;
        }
    }
    return out;
}

// True when `bytes` is complete, well-formed UTF-8 (no character cut at either end).
bool IsWholeUtf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(EncodeWords, HoldWholeCharactersWithinSeventyFiveCharacters)
{
    const struct {
        const char* what;
        std::string text;
        bool utf8;  // whether each word on its own must be whole UTF-8
    } cases[] = {
        // Chinese only: three-byte characters against the 63 characters of room in a word,
        // where the library cut a character in two.
        {"long Chinese text",
         "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-"
         "\xe4\xb8\x8a\xe6\xb5\xb7\xe5\xb8\x82\xe6\xb5\xa6\xe4\xb8\x9c\xe6\x96\xb0\xe5\x8c\xba"
         "\xe6\x9f\x90\xe6\x9f\x90\xe6\x89\x93\xe5\x8d\xb0\xe8\xae\xbe\xe5\xa4\x87\xe6\x9c\x89"
         "\xe9\x99\x90\xe5\x85\xac\xe5\x8f\xb8\xe7\xac\xac\xe4\xba\x8c\xe5\x88\x86\xe5\x85\xac"
         "\xe5\x8f\xb8-buyer@example.com",
         true},
        // ASCII first, so the characters fall on other offsets of the word.
        {"ASCII then Chinese",
         "Reseller Name With Spaces \xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0"
         "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0\xe4\xb8\xad\xe6\x96\x87-a@b.c",
         true},
        // Four-byte characters (beyond the BMP), twelve characters of encoding each.
        {"four-byte characters",
         std::string("\xe6\x8e\x88-") +
             [] {
                 std::string s;
                 for (int i = 0; i < 20; ++i)
                     s += "\xf0\x9f\x96\xa8";
                 return s;
             }(),
         true},
        // Every byte that Q must escape, and the space that becomes "_".
        {"specials", "\xe6\x8e\x88 =?_()[]<>,;:.@\t-x", true},
        // Code-page bytes of a non-ASCII reply address are no UTF-8; they still come back.
        {"bytes that are no UTF-8", "\xe6\x8e\x88-\xc4\xe3\xba\xc3@\x80\x80\x80\x80\x80\x80.cn", false},
    };
    for (const auto& c : cases) {
        const std::string encoded = EncodeWords(c.text, "UTF-8");
        std::string decoded;
        for (const std::string& word : SplitWords(encoded)) {
            EXPECT_LE(word.size(), 75u) << c.what << ": word " << word;
            std::string error;
            const std::string bytes = DecodeWord(word, error);
            EXPECT_TRUE(error.empty()) << c.what << ": " << error;
            if (c.utf8) {
                EXPECT_TRUE(IsWholeUtf8(bytes)) << c.what << ": word cuts a character: " << word;
            }
            decoded += bytes;
        }
        EXPECT_EQ(decoded, c.text) << c.what << "\nencoded: " << encoded;
    }
}

TEST(EncodeWords, LeavesPlainAsciiAsItIs)
{
    EXPECT_EQ(EncodeWords("Plain subject = ok?", "UTF-8"), "Plain subject = ok?");
}

TEST(BuildRequestSubject, IsPrefixResellerHyphenAddressInEncodedWords)
{
    const struct {
        const char* what;
        std::u16string reseller;
        std::string reply;
        std::string expected;  // the decoded subject, UTF-8
    } cases[] = {
        // ASCII letters only: the Chinese prefix still makes the whole subject encoded words.
        {"ASCII reseller", u"Acme", "buyer@example.com",
         "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-Acme-buyer@example.com"},
        // No reseller text at all: two hyphens meet.
        {"empty reseller", u"", "a@b.c", "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7--a@b.c"},
        // A lone surrogate becomes U+FFFD; the rest of the name and its closing hyphen stay.
        {"lone surrogate in reseller", u"ab\xd800z", "a@b.c",
         "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-ab\xef\xbf\xbdz-a@b.c"},
    };
    for (const auto& c : cases) {
        const std::string subject = BuildRequestSubject(c.reseller, c.reply);
        std::string decoded;
        for (const std::string& word : SplitWords(subject)) {
            std::string error;
            decoded += DecodeWord(word, error);
            EXPECT_TRUE(error.empty()) << c.what << ": " << error;
        }
        EXPECT_EQ(decoded, c.expected) << c.what << "\nencoded: " << subject;
    }
}

TEST(NewMessageId, IsUniqueAndCarriesTheMailboxDomain)
{
    const struct {
        const char* mailbox;
        const char* domain;
    } cases[] = {
        {"licensing@example.com", "example.com"},
        {"licensing@mail.example-vendor.cn", "mail.example-vendor.cn"},
        // The last "@" counts, as in any address.
        {"\"a@b\"@example.org", "example.org"},
        // No domain that a Message-ID can carry: a reserved one that can belong to nobody.
        {"no-at-sign", "machine-code-tool.invalid"},
        {"licensing@", "machine-code-tool.invalid"},
        {"licensing@exa mple.com", "machine-code-tool.invalid"},
        {"licensing@example..com", "machine-code-tool.invalid"},
        {"licensing@\xe4\xbe\x8b\xe5\xad\x90.cn", "machine-code-tool.invalid"},
    };
    for (const auto& c : cases) {
        const std::string id = NewMessageId(c.mailbox);
        const std::regex form("<[0-9]+\\.[0-9a-f]{32}@" + std::regex_replace(c.domain, std::regex("[.]"), "\\.") + ">");
        EXPECT_TRUE(std::regex_match(id, form)) << c.mailbox << ": " << id;
    }
    // Many in one millisecond are still all different.
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(NewMessageId("licensing@example.com"));
    EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
