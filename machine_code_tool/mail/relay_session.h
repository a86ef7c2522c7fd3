// The SMTP dialogue with the relay: greeting, EHLO, AUTH LOGIN, one message, QUIT.
#pragma once

#include <string>

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/StreamSocket.h>

#include "mail/relay_tls.h"
#include "mail/secret_buffer.h"
#include "mail/session_report.h"
#include "mail/smtp_connection.h"
#include "mail/smtp_reply.h"

// Every reply is read strictly and within the limits of SmtpReplyParser. The client speaks only
// in turn: bytes from the relay that arrive before the client has sent its next command (or the
// whole of its message) are not the answer to it but a fault, and fail the step. So between two
// replies nothing of the relay's is buffered here, but inside a group of pipelined commands,
// where the next reply may wait unread behind the one at hand; once a group's last reply is read,
// nothing may follow it. So after the 220 to STARTTLS the connection turns to TLS with nothing of
// the plain session left to be mistaken for TLS data.
//
// Every step throws Poco::Exception (SmtpRefusal for a refusal, with the reply; other kinds of
// Poco::Net::SMTPException for a malformed reply) when it fails; nothing but Quit() is tried after
// a failure.
//
// With a recorder, each step begins there (SessionRecorder::Begin), and every command sent, every
// reply received and what TLS brings are noted; a credential is noted by what it is, never by
// its bytes or their Base64.
class RelaySession {
public:
    // `connected` must be connected to the relay; every wait ends by `deadline`.
    RelaySession(const Poco::Net::StreamSocket& connected, SessionClock::time_point deadline,
                 SessionRecorder* recorder = nullptr);

    // Reads the greeting; requires 2xx.
    void ReadGreeting();

    // EHLO, and HELO when EHLO is refused permanently (5xx). Returns the accepted reply; throws
    // unless one is 2xx.
    SmtpReply Greet(const std::string& hostname);

    // STARTTLS and, when the relay answers 220, the TLS handshake (SmtpConnection::StartTls);
    // the caller greets the relay again afterwards, as if anew. Returns false, with the session
    // still plain and unchanged, when the relay refuses the command (any well-formed reply other
    // than 220). Throws when the handshake fails: the session cannot go on then, in the clear or
    // otherwise.
    bool StartTls(const RelayTlsContext& tls);

    // The TLS handshake at once, before the greeting (implicit TLS). Throws when it fails.
    void SecureConnection(const RelayTlsContext& tls);

    // AUTH LOGIN with the user name in base64 as the initial response (RFC 4954), then the
    // password in base64 to the 334 challenge that follows, whatever text it carries; a
    // challenge that asks for the user name again gets it first. A relay that answers the
    // initial response with a syntax error (500, 501, 504) gets the challenge form in the same
    // session: "AUTH LOGIN", then the user name to the first 334 challenge and the password to
    // the second, or the other way round when the first asks for the password. Requires 235 at
    // the end. The password's base64 line is built and sent from a wiped buffer.
    void LogInWithLogin(const std::string& userName, const SecretBuffer& password);

    // MAIL FROM (with BODY=8BITMIME when `declare8BitMime`), RCPT TO for each recipient, DATA,
    // the message as the library writes it (dot-stuffed, CRLF line ends, terminated). Requires
    // 2xx, 2xx, 3xx and 2xx: once this returns, the relay has accepted the message. With
    // `pipelining` (the relay offers PIPELINING), MAIL FROM, RCPT TO and DATA go as one group and
    // their replies are checked in order; after a refusal in the group the relay's remaining
    // replies are read, and a DATA it accepted all the same gets an empty message: no byte of the
    // message goes out unless every command of the group was accepted.
    void SendMail(const Poco::Net::MailMessage& message, bool declare8BitMime, bool pipelining);

    // Says QUIT and closes the connection, when the greeting was accepted and the connection
    // still stands; otherwise only closes it. Does not wait for the reply, which would change
    // nothing: by now the outcome of the session is settled. Never throws.
    void Quit();

private:
    // `shown`, when not empty, is what the recorder notes in place of the line.
    void SendCommand(const std::string& line, const std::string& shown = {});
    void SendInTurn(const char* bytes, std::size_t size);
    // One reply. With `moreRepliesExpected` (inside a group), bytes after it are kept for the
    // next reply; otherwise they are a fault.
    SmtpReply ReadReply(bool moreRepliesExpected = false);
    SmtpReply Exchange(const std::string& line, const std::string& shown = {});
    // The TLS handshake on the connection, its outcome noted.
    void Handshake(const RelayTlsContext& tls);
    void Begin(SessionStep step);
    void Note(const std::string& text, std::vector<std::string> details = {});
    // After a refusal inside a group: reads the `repliesLeft` replies still owed, and ends a DATA
    // that the relay accepted with an empty message. Never throws.
    void EndRefusedGroup(std::size_t repliesLeft);

    SmtpConnection m_connection;
    SessionRecorder* m_recorder;
    bool m_greeted = false;
    // Bytes of the relay's that followed a reply inside a group of commands, not parsed yet.
    std::string m_unparsed;
};
