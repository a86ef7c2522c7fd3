#include "mail/session_report.h"

#include <typeinfo>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

namespace {

// Each step's name in sentences and its label in the step column of a report, in one table.
struct StepNames {
    SessionStep step;
    const char* name;
    const char* label;
};

constexpr StepNames kStepNames[] = {
    {SessionStep::Password, "password lookup", "password"}, {SessionStep::LookUp, "name lookup", "lookup"},
    {SessionStep::Connect, "connection", "connect"},        {SessionStep::Tls, "TLS handshake", "TLS"},
    {SessionStep::Greeting, "greeting", "greeting"},        {SessionStep::Ehlo, "EHLO", "EHLO"},
    {SessionStep::StartTls, "STARTTLS", "STARTTLS"},        {SessionStep::Login, "login", "login"},
    {SessionStep::Message, "message", "message"},           {SessionStep::Quit, "QUIT", "QUIT"},
};

const StepNames* NamesOf(SessionStep step)
{
    for (const StepNames& names : kStepNames) {
        if (names.step == step)
            return &names;
    }
    return nullptr;
}

// The kind of a failure at `step` that `failure` (not a refusal) caused.
SessionFailure KindOfFailure(SessionStep step, const Poco::Exception& failure)
{
    if (dynamic_cast<const Poco::TimeoutException*>(&failure))
        return SessionFailure::TimedOut;
    switch (step) {
    case SessionStep::LookUp:
    case SessionStep::Connect: return SessionFailure::Connection;
    case SessionStep::Tls:
    case SessionStep::StartTls: return SessionFailure::Tls;
    default: break;
    }
    // A connection lost midway (reset, closed, no more bytes taken); SMTPException, a relay that
    // breaks the protocol, is a NetException too.
    if (dynamic_cast<const Poco::Net::NetException*>(&failure) &&
        !dynamic_cast<const Poco::Net::SMTPException*>(&failure))
        return SessionFailure::Connection;
    return SessionFailure::Other;
}

// The kind of a refusal by the relay at `step`.
SessionFailure KindOfRefusal(SessionStep step)
{
    switch (step) {
    case SessionStep::Greeting: return SessionFailure::Connection;
    case SessionStep::StartTls: return SessionFailure::Tls;
    case SessionStep::Login: return SessionFailure::LoginRefused;
    case SessionStep::Message: return SessionFailure::MailRefused;
    default: return SessionFailure::Other;
    }
}

}  // namespace

const char* SessionStepName(SessionStep step)
{
    const StepNames* names = NamesOf(step);
    return names ? names->name : "session";
}

const char* SessionStepLabel(SessionStep step)
{
    const StepNames* names = NamesOf(step);
    return names ? names->label : "?";
}

void SessionRecorder::Note(const std::string& text, std::vector<std::string> details)
{
    if (!m_report)
        return;
    SessionEvent event;
    event.kind = SessionEvent::Kind::Note;
    event.text = text;
    event.details = std::move(details);
    Emit(std::move(event));
}

void SessionRecorder::Sent(const std::string& line)
{
    if (!m_report)
        return;
    SessionEvent event;
    event.kind = SessionEvent::Kind::Sent;
    event.text = line;
    Emit(std::move(event));
}

void SessionRecorder::Received(const SmtpReply& reply)
{
    if (!m_report)
        return;
    SessionEvent event;
    event.kind = SessionEvent::Kind::Received;
    event.reply = reply;
    Emit(std::move(event));
}

void SessionRecorder::Fail(const std::exception_ptr& failure)
{
    if (!m_report)
        return;
    SessionOutcome& outcome = m_report->outcome;
    outcome = SessionOutcome();
    outcome.step = m_step;
    try {
        std::rethrow_exception(failure);
    } catch (const SmtpRefusal& refusal) {
        outcome.failure = KindOfRefusal(m_step);
        outcome.reason = refusal.Refused();
        outcome.hasReply = true;
        outcome.reply = refusal.Reply();
    } catch (const Poco::Exception& e) {
        outcome.failure = KindOfFailure(m_step, e);
        // The generic kinds say nothing that their text does not; the others name the failure
        // ("Timeout", "Host not found", "Certificate validation error").
        const bool generic =
            typeid(e) == typeid(Poco::Net::SMTPException) || typeid(e) == typeid(Poco::Net::NetException);
        outcome.reason = generic && !e.message().empty() ? e.message() : e.displayText();
    } catch (const std::exception& e) {
        outcome.failure = SessionFailure::Other;
        outcome.reason = e.what();
    } catch (...) {
        outcome.failure = SessionFailure::Other;
        outcome.reason = "an unexpected failure";
    }
}

void SessionRecorder::Fail(const std::string& reason, SessionFailure kind)
{
    if (!m_report)
        return;
    m_report->outcome = SessionOutcome();
    m_report->outcome.failure = kind;
    m_report->outcome.step = m_step;
    m_report->outcome.reason = reason;
}

void SessionRecorder::Succeed()
{
    if (!m_report)
        return;
    m_report->outcome = SessionOutcome();
    m_report->outcome.succeeded = true;
    m_report->outcome.step = m_step;
}

void SessionRecorder::Emit(SessionEvent event)
{
    if (!m_report->observe)
        return;
    event.step = m_step;
    // What the observer does with an event is no part of the session.
    try {
        m_report->observe(event);
    } catch (...) {
    }
}
