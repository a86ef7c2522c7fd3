// Replies of an SMTP relay, read strictly and within fixed limits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <Poco/Net/NetException.h>

struct SmtpReply {
    int code = 0;
    // The text of each line after its code and separator, without the line end.
    std::vector<std::string> lines;
};

// The relay refused a step: what was refused ("LOGIN: credentials refused"), and the reply that
// refused it, which travels with the failure for whoever reports it.
class SmtpRefusal : public Poco::Net::SMTPException {
public:
    SmtpRefusal(const std::string& refused, const SmtpReply& reply);
    const std::string& Refused() const { return m_refused; }
    const SmtpReply& Reply() const { return m_reply; }

    Poco::Exception* clone() const override { return new SmtpRefusal(*this); }
    // Poco's exceptions carry strings: copying one may throw, as for every Poco::Exception.
    void rethrow() const override { throw *this; }  // NOLINT(cert-err60-cpp)

private:
    std::string m_refused;
    SmtpReply m_reply;
};

// No relay needs more for a greeting or an EHLO reply; a reply beyond either limit is an attack
// or a fault, and reading it any further would only cost memory and time.
constexpr std::size_t kMaxReplyLines = 512;
constexpr std::size_t kMaxReplyBytes = std::size_t{64} * 1024;

// Takes the bytes of one reply as they arrive, in pieces of any size. A line is three digits,
// then a space, a "-" or the line end, then any text up to the line end (LF, or CR LF). A "-"
// announces another line; every line of one reply carries the same code. Anything else, and a
// reply of more than kMaxReplyLines lines or kMaxReplyBytes bytes (line ends included), throws
// Poco::Net::SMTPException as soon as the offending byte is taken.
class SmtpReplyParser {
public:
    // Takes bytes up to the end of the reply and returns how many it took; bytes after the reply
    // are not taken. Takes nothing once the reply is complete.
    std::size_t Take(const char* bytes, std::size_t size);

    bool IsComplete() const { return m_complete; }
    // The reply; only meaningful once it is complete.
    const SmtpReply& Reply() const { return m_reply; }

private:
    void TakeByte(char c);
    void EndLine();

    SmtpReply m_reply;
    std::string m_line;  // the current line so far, code and separator included
    std::size_t m_bytes = 0;
    bool m_complete = false;
};

// True when one line of an EHLO reply names the extension `keyword` (ASCII letters in any case),
// alone or followed by parameters.
bool OffersExtension(const SmtpReply& ehloReply, const std::string& keyword);

// The lines of an EHLO reply that are the AUTH keyword (any letter case), alone, with its
// mechanisms ("AUTH PLAIN LOGIN") or in the older form "AUTH=LOGIN", in their order.
std::vector<std::string> AuthLines(const SmtpReply& ehloReply);

// True when a line of the EHLO reply is the AUTH keyword (any letter case, "AUTH mech ..." or the
// older "AUTH=mech ...") and LOGIN, in any letter case, is one of its mechanisms.
bool OffersLoginMechanism(const SmtpReply& ehloReply);

// ASCII-only case folding: SMTP keywords are ASCII, and the C library's case tables follow the
// user's locale (in a Turkish one, "I" does not fold to "i").
bool StartsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix);
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);
