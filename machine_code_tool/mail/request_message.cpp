#include "mail/request_message.h"

#include <Poco/Net/MailRecipient.h>

#include "common/wide_to_utf8.h"
#include "mail/encoded_words.h"

namespace {

// "授权申请-": licence request, then a hyphen-minus.
const char16_t kSubjectPrefix[] = u"\u6388\u6743\u7533\u8bf7-";

}  // namespace

bool HoldsControlByte(const std::string& text)
{
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

std::string BuildRequestSubject(const std::u16string& resellerName, const std::string& replyAddress)
{
    const std::u16string wide = kSubjectPrefix + resellerName + u"-";
    const std::string subject = WideToUtf8(wide) + replyAddress;
    return EncodeWords(subject, "UTF-8");
}

std::string ToCrlfLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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

void FillRequestMessage(Poco::Net::MailMessage& message, const std::string& sender,
                        const std::string& recipient, const std::u16string& requestText,
                        const std::u16string& resellerName, const std::string& replyAddress)
{
    const std::string subject = BuildRequestSubject(resellerName, replyAddress);
    message.setSender(sender);
    message.addRecipient(
        Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, recipient));
    message.setSubject(subject);
    message.add("Reply-to", replyAddress);
    message.setContentType("text/plain; charset=UTF-8");
    message.setContent(ToCrlfLineEnds(WideToUtf8(requestText)),
                       Poco::Net::MailMessage::ENCODING_8BIT);
}
