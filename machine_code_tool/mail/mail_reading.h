// A received mail taken apart for the text it carries: the other end of request_message.h, for
// the vendor's side, which reads request mails as the relay delivers them (and as other mail
// programs forward them). The bytes come from outside: every size is bounded, nothing is trusted,
// and a mail that is not what it says gives an error, never a guess.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest mail ReadMailMessage takes. A request mail is a few kilobytes; a base64 body of
// the longest request a form holds stays far below this.
constexpr std::size_t kMaxMailBytes = std::size_t{1024} * 1024;

// The most header fields a mail may have before ReadMailMessage stops reading it; a relay adds
// a few Received fields, nothing near this.
constexpr std::size_t kMaxMailHeaderFields = 500;

// How deep multipart bodies and attached mails (message/rfc822) nest before the reader gives up:
// a request forwarded as an attachment sits two or three levels down (mixed, the attached mail,
// its alternative).
constexpr int kMaxMailNesting = 4;

// The most parts a mail may have; a request mail has one, a forwarded one a few.
constexpr std::size_t kMaxMailParts = 1000;

// The header fields of a mail: unfolded, blanks around them dropped, RFC 2047 encoded words
// decoded, as UTF-8 (a byte that is not UTF-8 becomes U+FFFD); empty when the mail has none. In
// the Reply-To, a structured field, each run of blanks outside quoted strings is one space.
struct MailHeader {
    std::string m_subject;
    std::string m_replyTo;
    std::string m_date;
    std::string m_messageId;
};

// A text that the mail shows, decoded from its transfer encoding and its charset into UTF-8.
struct MailText {
    // The part's section number as IMAP counts them (RFC 3501, 6.4.5): "1" for the body of a
    // mail that is no multipart, "2" for the second part of a multipart one, "2.1" for the body
    // of the mail attached as that part.
    std::string m_part;
    std::string m_type;      // "text/plain", or "text/html" (then m_text is HtmlToText's)
    std::size_t m_mail = 0;  // the mail whose text it is: ReadMail::m_mails[m_mail]
    std::string m_text;
};

struct ReadMail {
    // The mail's own header first, then that of each mail attached to it (message/rfc822), in
    // the order they stand.
    std::vector<MailHeader> m_mails;
    // Every text part that a mail program shows, in order: of a multipart/alternative its
    // text/plain part (else its last text/html part, else its last multipart one); of every
    // other multipart all parts; of an attached mail its body, as of a mail.
    std::vector<MailText> m_texts;
    // The text parts that were left out, each as "part 2: why" (a charset that is not known, a
    // body that is not what its encoding says, nesting too deep).
    std::vector<std::string> m_skipped;
};

// True when `bytes` begin as a mail does: with a header field ("Name: value", the name of
// printable ASCII), or with an mbox "From " line. A request text begins with Chinese text, so
// the two never meet.
bool LooksLikeMail(const std::string& bytes);

// Reads a mail: the header up to the first empty line (line ends CRLF or LF), then its texts (see
// ReadMail). A body without Content-Type is text/plain in UTF-8. Transfer encodings 7bit, 8bit,
// binary, base64 and quoted-printable; charsets UTF-8 (and US-ASCII, its part), GB18030, GBK and
// GB2312 (read as GBK, which contains it); text/plain with format=flowed (RFC 3676) as its lines
// were before they were flowed. Returns false with `error` (English) for a header that is not
// one, for a mail whose own header has two Reply-To, Content-Type or Content-Transfer-Encoding
// fields, for a mail larger than kMaxMailBytes or of more than kMaxMailParts parts, and for a mail
// without any text that could be read (the first reason a part was left out: a part with two of
// those fields, a text that declares UTF-8 and is not, with its line and byte offset, ...).
bool ReadMailMessage(const std::string& bytes, ReadMail& mail, std::string& error);

// `value` of an unstructured header field with its RFC 2047 encoded words ("=?charset?Q?...?=",
// "=?charset?B?...?=") decoded; the blanks between two adjacent words dropped. A word whose
// charset is unknown, or whose bytes are not valid in it, stays as it stands. The result is
// UTF-8, with U+FFFD for every byte that is not.
std::string DecodeHeaderWords(const std::string& value);

// `bytes` in the named charset (any letter case; the names above) as UTF-8. False when the
// charset is not one of those, or `bytes` are not valid in it.
bool DecodeCharsetText(const std::string& charset, const std::string& bytes, std::string& utf8);

// For a message about text that is not UTF-8: the charset it most likely is in, "GBK" when it is
// GBK text throughout (as Notepad saves Chinese text as "ANSI" on Chinese Windows), "GB18030"
// when only that reads it; empty when neither does, for UTF-8 text, and for text that breaks UTF-8
// as GBK does not: less often than it forms well-formed multi-byte sequences, or first with a
// surrogate, a code point past U+10FFFF or an overlong form of three or four bytes.
std::string NameLikelyChineseCharset(const std::string& bytes);
