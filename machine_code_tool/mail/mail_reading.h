// A received mail taken apart for the text it carries: the other end of request_message.h, for
// the vendor's side, which reads request mails as the relay delivers them (and as other mail
// programs forward them). The bytes come from outside: every size is bounded, nothing is trusted,
// and a mail that is not what it says gives an error, never a guess.
#pragma once

#include <cstddef>
#include <string>

// The largest mail ReadMailMessage takes. A request mail is a few kilobytes; a base64 body of
// the longest request a form holds stays far below this.
constexpr std::size_t kMaxMailBytes = std::size_t{1024} * 1024;

// The most header fields a mail may have before ReadMailMessage stops reading it; a relay adds
// a few Received fields, nothing near this.
constexpr std::size_t kMaxMailHeaderFields = 500;

struct ReadMail {
    std::string m_body;  // UTF-8: decoded from its transfer encoding and its charset
    // The header fields, unfolded, blanks around them dropped, RFC 2047 encoded words decoded, as
    // UTF-8 (a byte that is not UTF-8 becomes U+FFFD); empty when the mail has none.
    std::string m_subject;
    std::string m_replyTo;
    std::string m_date;
    std::string m_messageId;
};

// True when `bytes` begin as a mail does: with a header field ("Name: value", the name of
// printable ASCII), or with an mbox "From " line. A request text begins with Chinese text, so
// the two never meet.
bool LooksLikeMail(const std::string& bytes);

// Reads a mail: the header up to the first empty line (line ends CRLF or LF), then the body. The
// body must be text/plain (or have no Content-Type at all, read as UTF-8); a multipart mail gives
// its first text/plain part, looked for at most four levels deep. Transfer encodings 7bit, 8bit,
// binary, base64 and quoted-printable; charsets UTF-8 (and US-ASCII, its part), GB18030, GBK and
// GB2312 (read as GBK, which contains it). Returns false with `error` (English) for anything
// else, for a body that is not valid in its charset, and for a mail larger than kMaxMailBytes.
bool ReadMailMessage(const std::string& bytes, ReadMail& mail, std::string& error);

// `value` of an unstructured header field with its RFC 2047 encoded words ("=?charset?Q?...?=",
// "=?charset?B?...?=") decoded; the blanks between two adjacent words dropped. A word whose
// charset is unknown, or whose bytes are not valid in it, stays as it stands. The result is
// UTF-8, with U+FFFD for every byte that is not.
std::string DecodeHeaderWords(const std::string& value);

// `bytes` in the named charset (any letter case; the names above) as UTF-8. False when the
// charset is not one of those, or `bytes` are not valid in it.
bool DecodeCharsetText(const std::string& charset, const std::string& bytes, std::string& utf8);
