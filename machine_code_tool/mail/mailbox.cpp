#include "mail/mailbox.h"

namespace {

bool IsFromLine(const std::string& bytes, std::size_t at)
{
    return bytes.compare(at, 5, "From ") == 0;
}

// Whether the line at `at` is a quoted From_ line: ">" once or more, then "From ".
bool IsQuotedFromLine(const std::string& bytes, std::size_t at)
{
    std::size_t i = at;
    while (i < bytes.size() && bytes[i] == '>')
        ++i;
    return i > at && IsFromLine(bytes, i);
}

}  // namespace

bool LooksLikeMbox(const std::string& bytes)
{
    return IsFromLine(bytes, 0);
}

std::vector<MailboxMail> SplitMbox(const std::string& bytes)
{
    std::vector<MailboxMail> mails;
    std::size_t at = 0;
    std::size_t line = 1;
    bool afterEmpty = true;  // the file's start counts as one
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const bool empty = end - at == 1 || (end - at == 2 && bytes[at] == '\r');
        if (afterEmpty && IsFromLine(bytes, at)) {
            if (!mails.empty()) {
                // The empty line before the From_ line is the separator's.
                std::string& previous = mails.back().m_bytes;
                if (!previous.empty() && previous.back() == '\n')
                    previous.pop_back();
                if (!previous.empty() && previous.back() == '\r')
                    previous.pop_back();
            }
            mails.push_back({line, std::string()});
        } else if (!mails.empty()) {
            const std::size_t from = IsQuotedFromLine(bytes, at) ? at + 1 : at;
            mails.back().m_bytes.append(bytes, from, end - from);
        }
        afterEmpty = empty;
        at = end;
        ++line;
    }
    return mails;
}
