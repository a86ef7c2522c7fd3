// What a session with the relay did, for whoever reports it (the command-line program): its steps
// as they happen, and how it ended: the step that failed, the reason, and the relay's reply when a
// reply was the cause. The window never sees any of it; nothing is logged. No password and no
// Base64 of one goes into a report.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "mail/smtp_reply.h"

// The steps of a session, in their order.
enum class SessionStep {
    Password,  // where the password comes from
    LookUp,    // the relay's name looked up
    Connect,   // the connection attempts, one address after the other
    Tls,       // the TLS handshake: the version, the relay's certificate and its verification
    Greeting,
    Ehlo,      // EHLO (or HELO) and the extensions the relay offers
    StartTls,  // whether STARTTLS is offered, and the command
    Login,     // whether LOGIN is offered, and AUTH LOGIN
    Message,   // the reply address, MAIL FROM, RCPT TO, DATA and the message (a send)
    Quit,
};

// "password lookup", "name lookup", "connection", "TLS handshake", "greeting", "EHLO",
// "STARTTLS", "login", "message", "QUIT".
const char* SessionStepName(SessionStep step);
// The same, short, for a column (8 characters at most): "password", "lookup", "connect", "TLS",
// "greeting", "EHLO", "STARTTLS", "login", "message", "QUIT".
const char* SessionStepLabel(SessionStep step);

// What kind of failure ended a session; the command-line program has an exit status for each.
enum class SessionFailure {
    None,          // the session succeeded
    Connection,    // the relay was not reached: its name has no address, no address took the
                   // connection, the relay refused the session in its greeting, or the connection
                   // broke off
    Tls,           // the TLS handshake failed, the relay's certificate was refused, or the relay
                   // offers no TLS where the build requires it
    LoginRefused,  // the relay refused the login, or offers no LOGIN authentication
    MailRefused,   // the relay refused the message: MAIL FROM, RCPT TO, DATA or the message
    TimedOut,      // the session's bound ran out
    Other,         // no password, a reply address refused before any connection, a relay that
                   // breaks the protocol, anything unexpected
};

struct SessionEvent {
    enum class Kind {
        Note,      // what happened: `text`, and the lines of `details`
        Sent,      // a command line as sent; for a credential, what it is ("the password, not shown")
        Received,  // a reply of the relay's: `reply`
    };
    SessionStep step = SessionStep::Password;
    Kind kind = Kind::Note;
    std::string text;
    std::vector<std::string> details;
    SmtpReply reply;
};

struct SessionOutcome {
    bool succeeded = false;
    SessionFailure failure = SessionFailure::None;
    // The step that failed, and why, in English: the relay's refusal ("LOGIN: credentials
    // refused"), or the local reason ("no reply within the bound").
    SessionStep step = SessionStep::Password;
    std::string reason;
    // The reply that failed the step, when there is one.
    bool hasReply = false;
    SmtpReply reply;
};

// Given to SendRequestMail or ProbeMailServer to learn what they did. The texts that come from
// the relay (replies, certificate names) are its own bytes: escape them before showing them.
struct SessionReport {
    // Called with each event as it happens, on the calling thread; may be empty.
    std::function<void(const SessionEvent&)> observe;
    // Set once the session has ended.
    SessionOutcome outcome;
};

// Records a session's steps into a SessionReport, or nothing at all when there is none, as for the
// window: then every call returns at once.
class SessionRecorder {
public:
    explicit SessionRecorder(SessionReport* report) : m_report(report) {}

    bool IsObserved() const { return m_report != nullptr; }

    // The step under way, to which events and a failure belong.
    void Begin(SessionStep step) { m_step = step; }

    void Note(const std::string& text, std::vector<std::string> details = {});
    void Sent(const std::string& line);
    void Received(const SmtpReply& reply);

    // The session failed at the current step because of `failure` (Poco::Exception, SmtpRefusal,
    // or any other exception; its type and the step tell the kind of failure), or for `reason`,
    // a failure of the kind `kind`.
    void Fail(const std::exception_ptr& failure);
    void Fail(const std::string& reason, SessionFailure kind = SessionFailure::Other);
    void Succeed();

private:
    void Emit(SessionEvent event);

    SessionReport* m_report;
    SessionStep m_step = SessionStep::Password;
};
