/*
 * Turns the events and outcome of an SMTP session with the relay into English text: a first line
 * naming the relay and how it is checked, one timed block per event, a one-line reason for a
 * failure, advice for two known host refusals, the verdict on the window's "Send" button, and an
 * exit status. The functions share no state. A reply takes one of two shapes: ReplyLines keeps its
 * lines for the event trace, and ReplyInOneLine joins them for failure lines and for matching
 * refusals. Text that came from the relay passes through Printable before it is shown.
 */
#include "cli/relay_report.h"

#include <cstdio>
#include <vector>

#include "cli/exit_codes.h"
#include "common/byte_text.h"

namespace {

// The step column of the check: as wide as the widest label and two spaces.
constexpr std::size_t kStepWidth = 10;

// A reply's lines as they came: "250-first", "250 last".
std::vector<std::string> ReplyLines(const SmtpReply& reply)
{
    // Every line but the last gets "-" after the code, and the last gets a space, as SMTP
    // continues a reply; code 250 with lines {"relay.example.com", "AUTH PLAIN LOGIN"} gives
    // "250-relay.example.com" and "250 AUTH PLAIN LOGIN".
    std::vector<std::string> lines;
    char code[8];
    // "%03d" pads the code to three digits, so a code of 0 shows as "000".
    std::snprintf(code, sizeof code, "%03d", reply.code);
    for (std::size_t i = 0; i < reply.lines.size(); ++i)
        lines.push_back(code + std::string(i + 1 < reply.lines.size() ? "-" : " ") + reply.lines[i]);
    // A reply with no text lines still shows as its bare code, so a Received event always prints
    // at least one line.
    if (lines.empty())
        lines.push_back(code);
    return lines;
}

// The reply in one line: its code, then its lines.
std::string ReplyInOneLine(const SmtpReply& reply)
{
    char code[8];
    std::snprintf(code, sizeof code, "%03d", reply.code);
    std::string text = code;
    for (const std::string& line : reply.lines)
        text += line.empty() ? "" : " " + line;
    return text;
}

// The certificates of a PEM text: its BEGIN lines.
std::size_t CountCertificates(const std::string& pem)
{
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    std::size_t count = 0;
    // Each search resumes past the marker just found; a text without the marker counts 0.
    for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at + begin.size()))
        ++count;
    return count;
}

}  // namespace

std::string DescribeRelayCheck(const RelaySettings& relay, const std::string& tlsSetting)
{
    std::string text = "Checking the relay as the window does when it opens: " + Printable(relay.host) + " port " +
                       std::to_string(relay.port) + ", TLS " + Printable(tlsSetting);
    // Only a verified certificate has to lead to them; "opportunistic" takes any.
    if (!relay.caCertificates.empty() && (relay.tls == RelayTls::Required || relay.tls == RelayTls::Implicit)) {
        // The word follows the count: 1 gives "authority", any other count "authorities".
        const std::size_t count = CountCertificates(relay.caCertificates);
        text += " (trusting only the " + std::to_string(count) + " built-in certificate " +
                (count == 1 ? "authority" : "authorities") + ")";
    }
    // The bound is cut to whole seconds, so 1500 ms shows as "1 s".
    return text + ", user " + Printable(relay.licensingMailbox) + ", within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(relay.probeBound).count()) + " s\n";
}

std::string FormatSessionEvent(const SessionEvent& event, std::chrono::milliseconds elapsed)
{
    std::vector<std::string> lines;
    switch (event.kind) {
    case SessionEvent::Kind::Note:
        lines.push_back(Printable(event.text));
        for (const std::string& detail : event.details)
            lines.push_back("  " + Printable(detail));
        break;
    case SessionEvent::Kind::Sent: lines.push_back("> " + Printable(event.text)); break;
    case SessionEvent::Kind::Received:
        for (const std::string& line : ReplyLines(event.reply))
            lines.push_back("< " + Printable(line));
        break;
    }
    char time[32];
    // The elapsed time is right-aligned in six columns, so 12 ms gives "    12 ms  ".
    std::snprintf(time, sizeof time, "%6lld ms  ", static_cast<long long>(elapsed.count()));
    std::string step = SessionStepLabel(event.step);
    // resize pads a short label with spaces and cuts a longer one to kStepWidth, which keeps the
    // event column aligned.
    step.resize(kStepWidth, ' ');
    const std::string head = time + step;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? head : std::string(head.size(), ' ')) + lines[i] + "\n";
    return text;
}

std::string DescribeSessionFailure(const SessionOutcome& outcome)
{
    // An outcome without a reason still gets a sentence, from the fallback wording.
    std::string text = std::string("the ") + SessionStepName(outcome.step) + " failed: " +
                       Printable(outcome.reason.empty() ? std::string("an unexpected failure") : outcome.reason);
    if (outcome.hasReply)
        text += "; the relay's reply: " + Printable(ReplyInOneLine(outcome.reply));
    return text;
}

std::string AdviseOnRefusal(const SessionOutcome& outcome)
{
    // There is nothing to match without a reply, as when the connection itself failed.
    if (outcome.succeeded || !outcome.hasReply)
        return {};
    const std::string text = ReplyInOneLine(outcome.reply);
    // The match looks anywhere in the joined reply text, so an enhanced status code such as
    // "5.7.139" matches wherever the relay placed it.
    const auto says = [&](const char* part) { return text.find(part) != std::string::npos; };
    const int code = outcome.reply.code;
    // Microsoft 365: "535 5.7.139 Authentication unsuccessful, basic authentication is disabled",
    // "... SmtpClientAuthentication is disabled for the Tenant", and "550 5.7.30 Basic
    // authentication is not supported for Client Submission".
    if ((code == 535 && says("5.7.139")) || (code == 550 && says("5.7.30"))) {
        return "This is Microsoft 365 refusing basic authentication (AUTH LOGIN), which no password fixes: its mail "
               "administrator must enable SMTP AUTH for this mailbox, or the build must use Microsoft's High Volume "
               "Email endpoint or another relay (docs/relays.md, \"Relays that work\").\n";
    }
    // Google: "534 5.7.9 Application-specific password required", and "535 5.7.8 Username and
    // Password not accepted" (its wording; other relays say 5.7.8 in their own words).
    if ((code == 534 && says("5.7.9")) || (code == 535 && says("Username and Password not accepted"))) {
        return "This is Google, which takes only an app password here: the mailbox's owner must create one (with "
               "2-Step Verification on) and store it with machine-code set-password (docs/relays.md, \"Relays "
               "that work\").\n";
    }
    return {};
}

std::string DescribeSendButton(const SessionOutcome& outcome)
{
    if (outcome.succeeded)
        return "\"Send\" enabled: the relay accepted the login.\n";
    return "\"Send\" disabled: " + DescribeSessionFailure(outcome) + "\n";
}

int ExitStatusOfFailure(const SessionOutcome& outcome, int otherwise)
{
    // None and Other have no status of their own and fall through to the caller's `otherwise`.
    switch (outcome.failure) {
    case SessionFailure::Connection: return kExitRelayUnreachable;
    case SessionFailure::Tls: return kExitTlsFailed;
    case SessionFailure::LoginRefused: return kExitLoginRefused;
    case SessionFailure::MailRefused: return kExitMailRefused;
    case SessionFailure::TimedOut: return kExitRelayTimedOut;
    case SessionFailure::None:
    case SessionFailure::Other: break;
    }
    return otherwise;
}
