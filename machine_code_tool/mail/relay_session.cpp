#include "mail/relay_session.h"

#include <sstream>
#include <vector>

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/MailStream.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>

#include "common/base64.h"

namespace {

constexpr int kChallenge = 334;
constexpr int kAuthenticated = 235;
constexpr int kReadyForTls = 220;

// How long the rest of a refused group of commands may take to be answered: the outcome is
// settled, so the wait only leaves the relay in step; short enough not to be felt.
constexpr std::chrono::seconds kRefusedGroupWait{1};

std::string ToBase64(const std::string& text)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The text of a 334 challenge decoded; empty when it carries none or no valid base64.
std::string DecodeChallenge(const SmtpReply& reply)
{
    if (reply.lines.empty() || reply.lines[0].empty())
        return {};
    try {
        std::istringstream encoded(reply.lines[0]);
        Poco::Base64Decoder decoder(encoded);
        std::string text;
        Poco::StreamCopier::copyToString(decoder, text);
        return text;
    } catch (const Poco::Exception&) {
        return {};
    }
}

void Require(bool accepted, const char* step, const SmtpReply& reply)
{
    if (!accepted)
        throw SmtpRefusal(step, reply);
}

bool IsPositiveCompletion(const SmtpReply& reply)
{
    return reply.code / 100 == 2;
}

bool IsPositiveIntermediate(const SmtpReply& reply)
{
    return reply.code / 100 == 3;
}

// The message as it goes after DATA: the library's wire form, dot-stuffed, with CRLF line ends,
// ending in the line that holds the single dot.
std::string DataOf(const Poco::Net::MailMessage& message)
{
    std::ostringstream data;
    Poco::Net::MailOutputStream mail(data);
    message.write(mail);
    mail.close();
    return data.str();
}

// What each command of a mail's envelope must get: MAIL FROM and RCPT TO 2xx, DATA 3xx.
bool IsAcceptedInGroup(const SmtpReply& reply, bool isData)
{
    return isData ? IsPositiveIntermediate(reply) : IsPositiveCompletion(reply);
}

const char* RefusalInGroup(std::size_t index, bool isData)
{
    return isData ? "DATA refused" : index == 0 ? "sender refused" : "recipient refused";
}

bool IsSyntaxError(const SmtpReply& reply)
{
    return reply.code == 500 || reply.code == 501 || reply.code == 504;
}

std::vector<std::string> CertificateLines(const RelayCertificate& certificate)
{
    std::string names;
    for (const std::string& name : certificate.names)
        names += (names.empty() ? "" : ", ") + name;
    return {"subject  " + certificate.subject, "issuer   " + certificate.issuer,
            "names    " + (names.empty() ? std::string("(no subject alternative names)") : names),
            "valid    from " + certificate.validFrom + " until " + certificate.validUntil};
}

// "<address>": the angle brackets that MAIL FROM and RCPT TO require, unless already there.
std::string Path(const std::string& address)
{
    const std::string::size_type open = address.find('<');
    return open == std::string::npos ? "<" + address + ">" : address.substr(open);
}

}  // namespace

RelaySession::RelaySession(const Poco::Net::StreamSocket& connected, SessionClock::time_point deadline,
                           SessionRecorder* recorder)
    : m_connection(connected, deadline), m_recorder(recorder)
{}

void RelaySession::ReadGreeting()
{
    Begin(SessionStep::Greeting);
    const SmtpReply reply = ReadReply();
    Require(IsPositiveCompletion(reply), "the relay refuses service", reply);
    m_greeted = true;
}

SmtpReply RelaySession::Greet(const std::string& hostname)
{
    Begin(SessionStep::Ehlo);
    SmtpReply reply = Exchange("EHLO " + hostname);
    if (reply.code / 100 == 5)
        reply = Exchange("HELO " + hostname);
    Require(IsPositiveCompletion(reply), "the relay refuses EHLO and HELO", reply);
    return reply;
}

bool RelaySession::StartTls(const RelayTlsContext& tls)
{
    Begin(SessionStep::StartTls);
    const SmtpReply reply = Exchange("STARTTLS");
    if (reply.code != kReadyForTls)
        return false;
    Handshake(tls);
    return true;
}

void RelaySession::SecureConnection(const RelayTlsContext& tls)
{
    Handshake(tls);
}

void RelaySession::Handshake(const RelayTlsContext& tls)
{
    Begin(SessionStep::Tls);
    try {
        m_connection.StartTls(tls);
    } catch (...) {
        // The certificate that was refused, for whoever has to find out why.
        RelayCertificate refused;
        if (m_recorder && m_recorder->IsObserved() && tls.VerifiedCertificate(refused))
            Note("the relay's certificate", CertificateLines(refused));
        throw;
    }
    if (!m_recorder || !m_recorder->IsObserved())
        return;
    const RelayTlsSession session = m_connection.DescribeTls();
    Note(session.version + ", " + session.cipher);
    if (session.hasCertificate)
        Note("the relay's certificate", CertificateLines(session.certificate));
    Note(tls.Verifies() ? "the certificate is verified: a chain to a trusted authority, within its validity, "
                          "naming the relay"
                        : "the certificate is not verified: opportunistic TLS takes any certificate (the "
                          "session is encrypted, but the relay is not authenticated)");
}

void RelaySession::LogInWithLogin(const std::string& userName, const SecretBuffer& password)
{
    Begin(SessionStep::Login);
    const std::string userLine = ToBase64(userName);
    const std::string userShown = "the user name " + userName;
    SecretBuffer passwordLine(Base64Length(password.Size()) + 2);
    EncodeBase64(reinterpret_cast<const unsigned char*>(password.Data()), password.Size(),
                 [&passwordLine](const char* quad, std::size_t size) { passwordLine.Append(quad, size); });
    passwordLine.Append("\r\n", 2);
    // Straight from the wiped buffer to the socket: no other copy of the line is ever made.
    auto sendPassword = [&] {
        SendInTurn(passwordLine.Data(), passwordLine.Size());
        if (m_recorder)
            m_recorder->Sent("the password (not shown)");
        return ReadReply();
    };

    // The user name goes with the command as its initial response (RFC 4954, section 4), which
    // saves the round trip of the first challenge.
    SmtpReply reply = Exchange("AUTH LOGIN " + userLine, "AUTH LOGIN with " + userShown);
    if (IsSyntaxError(reply)) {
        // A relay that takes no initial response for LOGIN: the challenge form, in the order the
        // relay asks.
        reply = Exchange("AUTH LOGIN");
        Require(reply.code == kChallenge, "LOGIN refused", reply);
        const bool passwordFirst = StartsWithIgnoringAsciiCase(DecodeChallenge(reply), "password");
        reply = passwordFirst ? sendPassword() : Exchange(userLine, userShown);
        Require(reply.code == kChallenge, "LOGIN: first credential refused", reply);
        reply = passwordFirst ? Exchange(userLine, userShown) : sendPassword();
        Require(reply.code == kAuthenticated, "LOGIN: credentials refused", reply);
        return;
    }
    Require(reply.code == kChallenge, "LOGIN: initial response refused", reply);
    // A relay that passed over the initial response asks for the user name once more.
    if (StartsWithIgnoringAsciiCase(DecodeChallenge(reply), "user")) {
        reply = Exchange(userLine, userShown);
        Require(reply.code == kChallenge, "LOGIN: first credential refused", reply);
    }
    reply = sendPassword();
    Require(reply.code == kAuthenticated, "LOGIN: credentials refused", reply);
}

void RelaySession::SendMail(const Poco::Net::MailMessage& message, bool declare8BitMime, bool pipelining)
{
    Begin(SessionStep::Message);
    std::vector<std::string> commands;
    commands.push_back("MAIL FROM:" + Path(message.getSender()) + (declare8BitMime ? " BODY=8BITMIME" : ""));
    for (const Poco::Net::MailRecipient& recipient : message.recipients())
        commands.push_back("RCPT TO:" + Path(recipient.getAddress()));
    commands.push_back("DATA");

    if (pipelining) {
        // One group, DATA last (RFC 2920): each reply is then read and checked in order.
        std::string group;
        for (const std::string& command : commands)
            group += command + "\r\n";
        SendInTurn(group.data(), group.size());
        if (m_recorder)
            for (const std::string& command : commands)
                m_recorder->Sent(command);
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const bool isData = i + 1 == commands.size();
            const SmtpReply reply = ReadReply(!isData);
            if (!IsAcceptedInGroup(reply, isData)) {
                EndRefusedGroup(commands.size() - i - 1);
                Require(false, RefusalInGroup(i, isData), reply);
            }
        }
    } else {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const bool isData = i + 1 == commands.size();
            const SmtpReply reply = Exchange(commands[i]);
            Require(IsAcceptedInGroup(reply, isData), RefusalInGroup(i, isData), reply);
        }
    }

    // The last line (the single dot) goes on its own, so that a reply the relay sends before the
    // message is complete is caught as out of turn and never taken for the answer to it.
    const std::string data = DataOf(message);
    if (data.size() < 3)
        throw Poco::Net::SMTPException("the message has no end of data");
    const std::size_t terminator = data.size() - 3;  // ".\r\n", after the CRLF of the last line
    SendInTurn(data.data(), terminator);
    SendInTurn(data.data() + terminator, 3);
    if (m_recorder)
        m_recorder->Sent("the message (" + std::to_string(terminator) + " bytes) and the line \".\"");
    const SmtpReply reply = ReadReply();
    Require(IsPositiveCompletion(reply), "message refused", reply);
}

void RelaySession::EndRefusedGroup(std::size_t repliesLeft)
{
    // The relay answers the rest of the group all the same; a DATA that it accepted in spite of
    // the refusal is ended with an empty message, so that the session stays in step (RFC 2920,
    // section 3.1) and not a byte of the request goes out.
    try {
        m_connection.LimitDeadline(SessionClock::now() + kRefusedGroupWait);
        SmtpReply reply;
        for (std::size_t i = 0; i < repliesLeft; ++i)
            reply = ReadReply(i + 1 < repliesLeft);
        if (repliesLeft > 0 && IsPositiveIntermediate(reply)) {
            SendInTurn(".\r\n", 3);
            ReadReply();
        }
    } catch (...) {
    }
}

void RelaySession::Quit()
{
    Begin(SessionStep::Quit);
    try {
        if (m_greeted && !m_connection.IsBroken()) {
            // In turn or not: the session ends here either way, and its outcome is settled, so
            // nothing waits for the relay's 221. What has already arrived is read, so that closing
            // does not reset the connection under the QUIT.
            const std::string quit = "QUIT\r\n";
            m_connection.LimitDeadline(SessionClock::now());
            m_connection.Send(quit.data(), quit.size());
            Note("QUIT sent; its reply is not waited for, since the outcome is settled");
            m_connection.DiscardArrivedInput();
        } else {
            Note("no QUIT: the connection has already failed");
        }
    } catch (...) {
        Note("QUIT could not be sent: the connection has failed");
    }
    try {
        m_connection.Close();
    } catch (...) {
    }
}

void RelaySession::SendCommand(const std::string& line, const std::string& shown)
{
    const std::string command = line + "\r\n";
    SendInTurn(command.data(), command.size());
    if (m_recorder)
        m_recorder->Sent(shown.empty() ? line : shown);
}

void RelaySession::SendInTurn(const char* bytes, std::size_t size)
{
    if (!m_unparsed.empty() || m_connection.HasUnreadInput())
        throw Poco::Net::SMTPException("the relay sent something before it was asked");
    m_connection.Send(bytes, size);
}

SmtpReply RelaySession::ReadReply(bool moreRepliesExpected)
{
    SmtpReplyParser parser;
    std::size_t taken = parser.Take(m_unparsed.data(), m_unparsed.size());
    m_unparsed.erase(0, taken);
    char buffer[4096];
    while (!parser.IsComplete()) {
        const std::size_t received = m_connection.Receive(buffer, sizeof buffer);
        taken = parser.Take(buffer, received);
        if (taken < received) {
            // Only the replies to a group of commands may arrive together; each is bounded like
            // any reply, so what waits here never grows beyond the group's replies.
            if (!moreRepliesExpected)
                throw Poco::Net::SMTPException("the relay sent more than the reply");
            m_unparsed.append(buffer + taken, received - taken);
        }
    }
    if (m_recorder)
        m_recorder->Received(parser.Reply());
    if (!moreRepliesExpected && !m_unparsed.empty())
        throw Poco::Net::SMTPException("the relay sent more than the reply");
    return parser.Reply();
}

SmtpReply RelaySession::Exchange(const std::string& line, const std::string& shown)
{
    SendCommand(line, shown);
    return ReadReply();
}

void RelaySession::Begin(SessionStep step)
{
    if (m_recorder)
        m_recorder->Begin(step);
}

void RelaySession::Note(const std::string& text, std::vector<std::string> details)
{
    if (m_recorder)
        m_recorder->Note(text, std::move(details));
}
