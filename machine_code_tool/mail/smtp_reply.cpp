/*
 * Checks an SMTP relay's replies byte by byte and answers questions about an EHLO reply. Take
 * hands bytes to TakeByte until EndLine meets a line without "-" and marks the reply complete, so
 * later bytes stay with the caller. TakeByte checks each line's first four characters as they
 * arrive and counts every byte against kMaxReplyBytes; EndLine checks that each line's code
 * matches the first and limits the line count. The EHLO helpers split lines at spaces and tabs and
 * compare keywords with ASCII-only case folding. SmtpRefusal keeps the refused step and the reply,
 * whose lines, joined by "\n", form the exception's text.
 */
#include "mail/smtp_reply.h"

#include <Poco/Net/NetException.h>

namespace {

// The reply's lines, one after the other, as a refusal's text carries them.
std::string Joined(const SmtpReply& reply)
{
    std::string text;
    for (const std::string& line : reply.lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The words of `text` separated by blanks.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // Runs of blanks count as one separator, and leading or trailing blanks make no empty words: "
    // a \tb " gives {"a", "b"}.
    for (char c : text) {
        if (IsBlank(c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

}  // namespace

SmtpRefusal::SmtpRefusal(const std::string& refused, const SmtpReply& reply)
    : Poco::Net::SMTPException(refused, Joined(reply), reply.code), m_refused(refused), m_reply(reply)
{}

std::size_t SmtpReplyParser::Take(const char* bytes, std::size_t size)
{
    std::size_t taken = 0;
    // Stops right after the reply's last LF: for "250 ok\r\nX", 9 bytes, it returns 8.
    while (taken < size && !m_complete) {
        TakeByte(bytes[taken]);
        ++taken;
    }
    return taken;
}

void SmtpReplyParser::TakeByte(char c)
{
    // The count grows before the check, so CR and LF count too, and the 65537th byte throws.
    if (++m_bytes > kMaxReplyBytes)
        throw Poco::Net::SMTPException("the reply is too long");
    if (c == '\n') {
        // Only a CR directly before LF is dropped; a CR elsewhere stays in the line's text.
        if (!m_line.empty() && m_line.back() == '\r')
            m_line.pop_back();
        EndLine();
        return;
    }
    const std::size_t at = m_line.size();
    if (at < 3 && !IsDigit(c))
        throw Poco::Net::SMTPException("a reply line does not start with three digits");
    // A CR straight after the code is the line end only when LF follows it.
    if ((at == 3 && c != ' ' && c != '-' && c != '\r') || (at == 4 && m_line[3] == '\r'))
        throw Poco::Net::SMTPException("a reply code is not followed by a space, \"-\" or the line end");
    m_line += c;
}

void SmtpReplyParser::EndLine()
{
    // An LF before three digits, as in an empty line or "25\n", gets here.
    if (m_line.size() < 3)
        throw Poco::Net::SMTPException("a reply line does not start with three digits");
    const int code = (m_line[0] - '0') * 100 + (m_line[1] - '0') * 10 + (m_line[2] - '0');
    if (m_reply.lines.empty())
        m_reply.code = code;
    else if (code != m_reply.code)
        throw Poco::Net::SMTPException("the lines of one reply carry different codes");
    // Checked before the push, so a reply holds at most kMaxReplyLines lines and the next line
    // throws.
    if (m_reply.lines.size() == kMaxReplyLines)
        throw Poco::Net::SMTPException("the reply has too many lines");
    const bool more = m_line.size() > 3 && m_line[3] == '-';
    // The text starts after the code and separator: "250-SIZE 10" keeps "SIZE 10", and "250" or
    // "250 " keeps "".
    m_reply.lines.push_back(m_line.size() > 4 ? m_line.substr(4) : std::string());
    m_line.clear();
    m_complete = !more;
}

bool StartsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ToLowerAscii(text[i]) != ToLowerAscii(prefix[i]))
            return false;
    return true;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // With the sizes equal, the prefix match covers the whole string.
    return a.size() == b.size() && StartsWithIgnoringAsciiCase(a, b);
}

bool OffersExtension(const SmtpReply& ehloReply, const std::string& keyword)
{
    for (const std::string& line : ehloReply.lines) {
        const std::vector<std::string> words = Words(line);
        // Only a line's first word names an extension: "SIZE 1000" offers "size", while "X-SIZE"
        // does not.
        if (!words.empty() && EqualsIgnoringAsciiCase(words[0], keyword))
            return true;
    }
    return false;
}

std::vector<std::string> AuthLines(const SmtpReply& ehloReply)
{
    std::vector<std::string> lines;
    for (const std::string& line : ehloReply.lines) {
        // The character after "AUTH" must be a space or "=", or the line must end there, so
        // "AUTHX" is not an AUTH line.
        if (StartsWithIgnoringAsciiCase(line, "AUTH") && (line.size() == 4 || line[4] == ' ' || line[4] == '='))
            lines.push_back(line);
    }
    return lines;
}

bool OffersLoginMechanism(const SmtpReply& ehloReply)
{
    for (const std::string& line : AuthLines(ehloReply)) {
        // A bare "AUTH" lists no mechanisms. For the rest, substr(5) skips "AUTH " or "AUTH=", so
        // "AUTH=LOGIN PLAIN" yields {"LOGIN", "PLAIN"}.
        if (line.size() == 4)
            continue;
        for (const std::string& mechanism : Words(line.substr(5)))
            if (EqualsIgnoringAsciiCase(mechanism, "LOGIN"))
                return true;
    }
    return false;
}
