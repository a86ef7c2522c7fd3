/*
 * Builds the licence-request mail without any network activity. BuildRequestSubject joins the
 * reseller name and the reply address into an encoded subject. ToCrlfLineEnds and
 * HoldsOverlongLine prepare the body and decide its transfer encoding. NewMessageId combines the
 * clock, random bytes and the sender's domain. FillRequestMessage calls these in turn on one
 * MailMessage; IsAcceptableReplyAddress is a separate check on the reply address.
 */
#include "mail/request_message.h"

#include <chrono>
#include <stdexcept>

#include <Poco/Net/MailRecipient.h>

#include <openssl/rand.h>

#include "common/byte_text.h"
#include "common/wide_to_utf8.h"
#include "mail/encoded_words.h"

namespace {

// "授权申请-": licence request, then a hyphen-minus.
const char16_t kSubjectPrefix[] = u"\u6388\u6743\u7533\u8bf7-";

// RFC 5321, section 4.5.3.1.6: 1000 octets with the CRLF.
constexpr std::size_t kMaxLineOctets = 998;

// 128 random bits: no two mails of any number of tools share a Message-ID, whatever their clocks.
constexpr std::size_t kMessageIdRandomBytes = 16;

// The right-hand side of a Message-ID when the mailbox has no usable domain.
const char kFallbackMessageIdDomain[] = "machine-code-tool.invalid";

// Rejects empty labels: "" and ".com" fail, as do "a..b" and "x_y"; "example.com" passes. The
// empty test comes first so that front() and back() are valid.
bool IsPlainDomain(const std::string& text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos)
        return false;
    for (char c : text) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

}  // namespace

bool IsAcceptableReplyAddress(const std::string& text)
{
    // Both must hold: 255 clean bytes fail on length alone.
    return text.size() <= kMaxReplyAddressOctets && !HoldsControlByte(text);
}

std::string BuildRequestSubject(const std::u16string& resellerName, const std::string& replyAddress)
{
    // Only the UTF-16 part goes through the conversion; the reply address is appended afterwards
    // as raw bytes.
    const std::u16string wide = kSubjectPrefix + resellerName + u"-";
    const std::string subject = WideToUtf8Replacing(wide) + replyAddress;
    return EncodeWords(subject, "UTF-8");
}

std::string ToCrlfLineEnds(const std::string& text)
{
    std::string out;
    // Adds one byte per 16 as a guess for the CRs that get inserted; the string still grows if
    // more are needed.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR followed by LF consumes both characters, so "a\r\nb" keeps a single CRLF, while
        // "a\rb" and "a\nb" each become "a\r\nb".
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool HoldsOverlongLine(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        // A line that starts with a dot gets one more on the wire.
        const std::size_t octets = end - start + (text[start] == '.' ? 1 : 0);
        if (octets > kMaxLineOctets)
            return true;
        // Skips the CRLF. When end is the text's size, start passes the size and the loop ends, so
        // a trailing CRLF adds no empty line.
        start = end + 2;
    }
    return false;
}

std::string NewMessageId(const std::string& mailbox)
{
    unsigned char random[kMessageIdRandomBytes];
    // RAND_bytes returns 1 on success; on any other result this throws rather than build an ID
    // without randomness.
    if (RAND_bytes(random, sizeof random) != 1)
        throw std::runtime_error("no random bytes for a Message-ID");
    static const char kHex[] = "0123456789abcdef";
    std::string unique;
    for (unsigned char value : random) {
        // Each byte gives two hex digits (0x3f gives "3f"), so 16 bytes give 32 characters.
        unique += kHex[value >> 4];
        unique += kHex[value & 0x0F];
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string::size_type at = mailbox.rfind('@');
    std::string domain = at == std::string::npos ? std::string() : mailbox.substr(at + 1);
    if (!IsPlainDomain(domain))
        domain = kFallbackMessageIdDomain;
    return "<" + std::to_string(now.count()) + "." + unique + "@" + domain + ">";
}

void FillRequestMessage(Poco::Net::MailMessage& message, const std::string& sender, const std::string& recipient,
                        const std::u16string& requestText, const std::u16string& resellerName,
                        const std::string& replyAddress)
{
    const std::string subject = BuildRequestSubject(resellerName, replyAddress);
    message.set("Message-ID", NewMessageId(sender));
    message.setSender(sender);
    message.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, recipient));
    message.setSubject(subject);
    message.add("Reply-to", replyAddress);
    message.set("MIME-Version", "1.0");
    message.setContentType("text/plain; charset=UTF-8");
    const std::string body = ToCrlfLineEnds(WideToUtf8Replacing(requestText));
    // One overlong line anywhere sends the whole body as base64.
    message.setContent(body, HoldsOverlongLine(body) ? Poco::Net::MailMessage::ENCODING_BASE64
                                                     : Poco::Net::MailMessage::ENCODING_8BIT);
}
