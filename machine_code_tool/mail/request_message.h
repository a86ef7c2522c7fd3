// The licence-request mail: its subject, its body and the message that carries them. Building it
// involves no network activity.
#pragma once

#include <cstddef>
#include <string>

#include <Poco/Net/MailMessage.h>

// The longest address a mail path can carry (RFC 5321: 256 octets with the angle brackets).
constexpr std::size_t kMaxReplyAddressOctets = 254;

// True when `text` can go into the subject and the "Reply-to" header as it is: at most
// kMaxReplyAddressOctets bytes, and no control byte (HoldsControlByte).
bool IsAcceptableReplyAddress(const std::string& text);

// The subject: "授权申请-", the reseller name and "-" converted to UTF-8 (a malformed UTF-16 unit
// becomes U+FFFD), then the reply address bytes as they are, all as RFC 2047 encoded words (the
// prefix is never plain ASCII).
std::string BuildRequestSubject(const std::u16string& resellerName, const std::string& replyAddress);

// `text` with every line end as CRLF: a CRLF pair stays, a lone LF or a lone CR becomes CRLF.
// SMTP allows no other line end, and the mail library dot-stuffs only lines that follow a CRLF.
std::string ToCrlfLineEnds(const std::string& text);

// True when a line of `text` (CRLF line ends) would be longer than SMTP allows on the wire:
// 998 octets without its CRLF, a leading dot counted twice for the dot-stuffing.
bool HoldsOverlongLine(const std::string& text);

// A new Message-ID (RFC 5322, section 3.6.4), angle brackets included: "<" the time in
// milliseconds since 1970, ".", 16 random bytes as hexadecimal, "@", the domain of `mailbox`, ">".
// Unique for every call. The domain is the part after the last "@" when it is a plain domain name
// (ASCII letters, digits, hyphens, dots); otherwise "machine-code-tool.invalid".
std::string NewMessageId(const std::string& mailbox);

// Sets on `message`, in this order: a new Message-ID (NewMessageId of the sender), the sender, the one recipient, the
// subject, the "Reply-to" header (the reply address byte for byte), "MIME-Version: 1.0", the content type "text/plain;
// charset=UTF-8" and the content: the request text in UTF-8 (a malformed UTF-16 unit becomes U+FFFD) with CRLF line
// ends, sent as 8bit, or as base64 when a line of it would be longer than SMTP allows (HoldsOverlongLine). `message` is
// expected fresh from the MailMessage constructor, which gave it its Date header.
void FillRequestMessage(Poco::Net::MailMessage& message, const std::string& sender, const std::string& recipient,
                        const std::u16string& requestText, const std::u16string& resellerName,
                        const std::string& replyAddress);
