#include "mail/request_mail.h"

#include <memory>

#include <Poco/Environment.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/NetException.h>

#include "mail/bounded_socket.h"
#include "mail/relay_session.h"
#include "mail/request_message.h"
#include "mail/smtp_password.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = -1;

// Connect, greeting, EHLO, LOGIN, the message when there is one, QUIT; all within `bound`.
int RunSession(const RelaySettings& relay, std::chrono::milliseconds bound,
               const Poco::Net::MailMessage* message)
{
    const SessionClock::time_point deadline = SessionClock::now() + bound;

    Poco::Net::StreamSocket socket;
    std::unique_ptr<RelaySession> session;
    try {
        socket = ConnectBoundedSocket(relay.host, relay.port, deadline);
        session = std::make_unique<RelaySession>(socket);
        session->open();
    } catch (...) {
        // No greeting was accepted, so there is nobody to say QUIT to.
        return kFailure;
    }

    try {
        const std::string reply = session->Greet(Poco::Environment::nodeName());
        if (!OffersLoginMechanism(reply))
            throw Poco::Net::SMTPException("the relay offers no LOGIN authentication", reply);
        {
            const SmtpPassword password;
            session->LogInWithLogin(relay.licensingMailbox, password);
        }
        if (message)
            session->sendMessage(*message);
        session->close();
        return kSuccess;
    } catch (...) {
    }
    try {
        // Sends QUIT unless the connection has already failed underneath.
        session->close();
    } catch (...) {
        // Closing here keeps the session's destructor from trying QUIT a second time.
        socket.close();
    }
    return kFailure;
}

}  // namespace

int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText,
                    const std::u16string& resellerName, const std::string& replyAddress)
{
    try {
        // A control byte would let the address add header lines of its own.
        if (HoldsControlByte(replyAddress) || !IsSmtpPasswordSet())
            return kFailure;
        Poco::Net::MailMessage message;
        FillRequestMessage(message, relay.licensingMailbox, relay.requestMailbox, requestText,
                           resellerName, replyAddress);
        return RunSession(relay, relay.sendBound, &message);
    } catch (...) {
        return kFailure;
    }
}

int ProbeMailServer(const RelaySettings& relay)
{
    try {
        if (!IsSmtpPasswordSet())
            return kFailure;
        return RunSession(relay, relay.probeBound, nullptr);
    } catch (...) {
        return kFailure;
    }
}

int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress)
{
    try {
        return SendRequestMail(GetConfiguredRelaySettings(), requestText, resellerName,
                               replyAddress);
    } catch (...) {
        return kFailure;
    }
}

int ProbeMailServer()
{
    try {
        return ProbeMailServer(GetConfiguredRelaySettings());
    } catch (...) {
        return kFailure;
    }
}
