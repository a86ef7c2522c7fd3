// Reading a relay's replies: what counts as one reply, what is refused, and the limits that keep
// a reply without end from costing memory. The bytes arrive in pieces of any size.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>

#include "mail/session_report.h"
#include "mail/smtp_reply.h"

namespace {

// One parse reduced to a comparable form. Describe turns every unaccepted outcome into the same
// text, so code, lines and taken count only for accepted replies.
struct Outcome {
    bool accepted = false;
    int code = 0;
    std::vector<std::string> lines;
    std::size_t taken = 0;  // bytes taken of the input
    std::string Describe() const
    {
        if (!accepted)
            return "refused";
        // For example, code 250, taken 8 and lines {"ok"} give "code 250, taken 8: [ok]".
        // Comparing these strings puts the whole difference into a failure message.
        std::string text = "code " + std::to_string(code) + ", taken " + std::to_string(taken) + ":";
        for (const std::string& line : lines)
            text += " [" + line + "]";
        return text;
    }
};

// Feeds `bytes` in pieces of `piece` bytes until the reply is complete or the bytes run out.
Outcome Parse(const std::string& bytes, std::size_t piece)
{
    Outcome outcome;
    SmtpReplyParser parser;
    try {
        // Stops as soon as the parser reports a complete reply, so no bytes after it are offered.
        // For 17 bytes in pieces of 3, the sizes are 3, 3, 3, 3, 3 and a last piece of 2.
        for (std::size_t at = 0; at < bytes.size() && !parser.IsComplete(); at += piece) {
            const std::size_t size = std::min(piece, bytes.size() - at);
            // Adds up what Take reports. This can be less than the piece when the reply ends
            // inside it.
            outcome.taken += parser.Take(bytes.data() + at, size);
        }
    } catch (const Poco::Net::SMTPException&) {
        return outcome;
    }
    // Bytes that run out before a whole reply also leave accepted false. The outcome then reads
    // "refused", the same as a thrown refusal.
    outcome.accepted = parser.IsComplete();
    // The reply is read even when incomplete; Describe ignores it then.
    outcome.code = parser.Reply().code;
    outcome.lines = parser.Reply().lines;
    return outcome;
}

TEST(SmtpReplyParser, ReadsOneStrictReplyInPiecesOfAnySize)
{
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
        int code;
        std::vector<std::string> lines;
    } cases[] = {
        {"one line", "220 relay ESMTP\r\n", true, 220, {"relay ESMTP"}},
        {"several lines",
         "250-relay\r\n250-8BITMIME\r\n250 AUTH LOGIN\r\n",
         true,
         250,
         {"relay", "8BITMIME", "AUTH LOGIN"}},
        {"code alone", "334\r\n", true, 334, {""}},
        {"code and a space", "334 \r\n", true, 334, {""}},
        {"bare LF as the line end", "250-a\n250 b\n", true, 250, {"a", "b"}},
        {"a CR inside the text stays", "250 a\rb\r\n", true, 250, {"a\rb"}},
        {"four digits", "2999 ok\r\n", false, 0, {}},
        {"two digits", "25 ok\r\n", false, 0, {}},
        {"a letter in the code", "2x0 ok\r\n", false, 0, {}},
        {"no separator after the code", "220relay\r\n", false, 0, {}},
        {"a CR after the code that does not end the line", "250\rx\r\n", false, 0, {}},
        {"lines with different codes", "550-rejected\r\n250 ok\r\n", false, 0, {}},
        {"an empty line", "\r\n", false, 0, {}},
        {"text before the code", " 250 ok\r\n", false, 0, {}},
        // Not complete yet: more bytes may come.
        {"no line end yet", "250 ok", false, 0, {}},
        {"a continuation line and nothing after it", "250-relay\r\n", false, 0, {}},
    };
    for (const auto& c : cases) {
        // Pieces of 1 byte, of 3 bytes, and the whole input in one Take. Each case must give the
        // same outcome at every size.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
            const Outcome outcome = Parse(c.bytes, piece);
            // The expected taken is the whole input only for accepted cases; for refused ones
            // Describe never shows it.
            const Outcome expected{c.accepted, c.code, c.lines, c.accepted ? c.bytes.size() : 0};
            EXPECT_EQ(outcome.Describe(), expected.Describe())
                << c.what << " (pieces of " << piece << "): input " << testing::PrintToString(c.bytes);
        }
    }
}

TEST(SmtpReplyParser, TakesNothingAfterTheEndOfTheReply)
{
    // What follows the reply belongs to no command the client has sent.
    const std::string bytes = "250 ok\r\n250 early\r\n";
    SmtpReplyParser parser;
    // "250 ok\r\n" is 8 bytes. Take stops at its line end and leaves the second reply untaken.
    EXPECT_EQ(parser.Take(bytes.data(), bytes.size()), 8u);
    EXPECT_TRUE(parser.IsComplete());
    // A parser that holds a complete reply takes nothing more.
    EXPECT_EQ(parser.Take(bytes.data() + 8, bytes.size() - 8), 0u);
}

TEST(SmtpReplyParser, RefusesAReplyBeyondItsLimitsAtOnce)
{
    const struct {
        const char* what;
        std::string line;     // repeated
        std::size_t fitting;  // how many repetitions are still taken
    } cases[] = {
        // 512 lines are the most a reply may have; the 513th is refused.
        {"continuation lines", "250-x\r\n", kMaxReplyLines},
        // One line that never ends: refused at the first byte beyond the limit.
        {"one endless line", "x", kMaxReplyBytes - 4},
    };
    for (const auto& c : cases) {
        SmtpReplyParser parser;
        // Only the endless line gets a "250 " head. The 4 head bytes plus kMaxReplyBytes - 4 x's
        // fill exactly kMaxReplyBytes bytes, so the next x is the first byte beyond the limit.
        const std::string head = c.line == "x" ? "250 " : "";
        std::string bytes = head;
        for (std::size_t i = 0; i < c.fitting; ++i)
            bytes += c.line;
        // Everything up to the limit is taken without a throw, and the reply is still incomplete.
        // The one further repetition at the next step must throw.
        EXPECT_NO_THROW(parser.Take(bytes.data(), bytes.size())) << c.what;
        EXPECT_FALSE(parser.IsComplete()) << c.what;
        EXPECT_THROW(parser.Take(c.line.data(), c.line.size()), Poco::Net::SMTPException) << c.what;
    }
    // At the limit itself a reply is still whole.
    std::string most;
    // Adds kMaxReplyLines - 1 continuation lines; the final line below brings the count to
    // kMaxReplyLines.
    for (std::size_t i = 0; i + 1 < kMaxReplyLines; ++i)
        most += "250-x\r\n";
    most += "250 x\r\n";
    EXPECT_TRUE(Parse(most, most.size()).accepted) << "512 lines";
}

TEST(EhloReply, NamesExtensionsAndLoginMechanismInAnyCase)
{
    SmtpReply reply;
    reply.code = 250;
    // The keywords are lower or mixed case here and upper case in the queries, so the matching
    // ignores case.
    reply.lines = {"relay.test greets you", "8bitmime", "SIZE 1000000", "auth plain Login"};
    EXPECT_TRUE(OffersExtension(reply, "8BITMIME"));
    EXPECT_TRUE(OffersExtension(reply, "SIZE"));
    EXPECT_FALSE(OffersExtension(reply, "SMTPUTF8"));
    // "greets" appears only as a later word of the first line, so it does not count as a keyword.
    EXPECT_FALSE(OffersExtension(reply, "GREETS")) << "only the first word of a line is the keyword";
    // "Login" among the AUTH mechanisms counts, whatever its case.
    EXPECT_TRUE(OffersLoginMechanism(reply));
    // Neither "XLOGIN" among the mechanisms nor a line whose keyword is "X-LOGIN" may count as
    // LOGIN.
    reply.lines = {"relay.test", "AUTH PLAIN XLOGIN", "X-LOGIN"};
    EXPECT_FALSE(OffersLoginMechanism(reply));
}

}  // namespace

// The kind of failure that the command-line program turns into its exit status: from the step
// and what failed it.
TEST(SessionRecorder, TellsTheKindOfFailureFromTheStepAndTheCause)
{
    // Every SmtpRefusal case carries this same 554 reply. Their differing kinds (Connection, Tls,
    // LoginRefused, MailRefused) must therefore come from the step.
    const SmtpReply refusal{554, {"5.7.1 no"}};
    const struct {
        const char* what;
        SessionStep step;
        std::exception_ptr cause;
        SessionFailure expected;
    } cases[] = {
        {"no address for the name", SessionStep::LookUp,
         std::make_exception_ptr(Poco::Net::HostNotFoundException("relay.invalid")), SessionFailure::Connection},
        {"the bound ran out in the lookup", SessionStep::LookUp,
         std::make_exception_ptr(Poco::TimeoutException("no answer")), SessionFailure::TimedOut},
        {"connection refused", SessionStep::Connect, std::make_exception_ptr(Poco::Net::NetException("refused")),
         SessionFailure::Connection},
        {"the greeting refuses the session", SessionStep::Greeting,
         std::make_exception_ptr(SmtpRefusal("greeting refused", refusal)), SessionFailure::Connection},
        {"the connection reset midway", SessionStep::Ehlo,
         std::make_exception_ptr(Poco::Net::ConnectionResetException("reset")), SessionFailure::Connection},
        {"a relay that breaks the protocol", SessionStep::Ehlo,
         std::make_exception_ptr(Poco::Net::SMTPException("more than the reply")), SessionFailure::Other},
        {"the certificate refused", SessionStep::Tls,
         std::make_exception_ptr(Poco::Net::CertificateValidationException("refused")), SessionFailure::Tls},
        {"STARTTLS refused", SessionStep::StartTls, std::make_exception_ptr(SmtpRefusal("STARTTLS refused", refusal)),
         SessionFailure::Tls},
        {"TLS required, none offered", SessionStep::StartTls,
         std::make_exception_ptr(Poco::Net::SMTPException("the relay offers no TLS")), SessionFailure::Tls},
        {"the credentials refused", SessionStep::Login,
         std::make_exception_ptr(SmtpRefusal("LOGIN: credentials refused", refusal)), SessionFailure::LoginRefused},
        {"the recipient refused", SessionStep::Message,
         std::make_exception_ptr(SmtpRefusal("RCPT TO refused", refusal)), SessionFailure::MailRefused},
        {"the reply to DATA's end never came", SessionStep::Message,
         std::make_exception_ptr(Poco::TimeoutException("no reply")), SessionFailure::TimedOut},
        {"something unexpected", SessionStep::Message, std::make_exception_ptr(std::runtime_error("odd")),
         SessionFailure::Other},
    };
    for (const auto& c : cases) {
        // A fresh report and recorder for each case, so no earlier failure carries over.
        SessionReport report;
        SessionRecorder recorder(&report);
        recorder.Begin(c.step);
        recorder.Fail(c.cause);
        // The enum is compared as int so that a mismatch prints as numbers.
        EXPECT_EQ(static_cast<int>(report.outcome.failure), static_cast<int>(c.expected)) << c.what;
        // The failing step is the one last given to Begin.
        EXPECT_EQ(report.outcome.step, c.step) << c.what;
    }
    // A failure given as a reason has the kind given with it (no LOGIN offered), else none of
    // the five (no password).
    SessionReport report;
    SessionRecorder recorder(&report);
    // The same recorder goes on through a second step.
    recorder.Begin(SessionStep::Login);
    recorder.Fail("the relay offers no LOGIN authentication", SessionFailure::LoginRefused);
    EXPECT_EQ(static_cast<int>(report.outcome.failure), static_cast<int>(SessionFailure::LoginRefused));
    recorder.Begin(SessionStep::Password);
    // The second Fail replaces the kind the first one recorded.
    recorder.Fail("no password");
    // A reason given without a kind is recorded as Other.
    EXPECT_EQ(static_cast<int>(report.outcome.failure), static_cast<int>(SessionFailure::Other));
}
