#include "mail/session_report.h"

#include <typeinfo>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

const char* SessionStepName(SessionStep step)
{
    switch (step) {
    case SessionStep::Password: return "password lookup";
    case SessionStep::LookUp: return "name lookup";
    case SessionStep::Connect: return "connection";
    case SessionStep::Tls: return "TLS handshake";
    case SessionStep::Greeting: return "greeting";
    case SessionStep::Ehlo: return "EHLO";
    case SessionStep::StartTls: return "STARTTLS";
    case SessionStep::Login: return "login";
    case SessionStep::Message: return "message";
    case SessionStep::Quit: return "QUIT";
    }
    return "session";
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
        outcome.reason = refusal.Refused();
        outcome.hasReply = true;
        outcome.reply = refusal.Reply();
    } catch (const Poco::Exception& e) {
        // The generic kinds say nothing that their text does not; the others name the failure
        // ("Timeout", "Host not found", "Certificate validation error").
        const bool generic = typeid(e) == typeid(Poco::Net::SMTPException) || typeid(e) == typeid(Poco::Net::NetException);
        outcome.reason = generic && !e.message().empty() ? e.message() : e.displayText();
    } catch (const std::exception& e) {
        outcome.reason = e.what();
    } catch (...) {
        outcome.reason = "an unexpected failure";
    }
}

void SessionRecorder::Fail(const std::string& reason)
{
    if (!m_report)
        return;
    m_report->outcome = SessionOutcome();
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
