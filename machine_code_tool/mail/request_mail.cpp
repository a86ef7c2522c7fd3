#include "mail/request_mail.h"

#include <memory>

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/NetException.h>

#include "mail/ehlo_name.h"
#include "mail/relay_address.h"
#include "mail/relay_session.h"
#include "mail/relay_tls.h"
#include "mail/request_message.h"
#include "mail/smtp_connection.h"
#include "mail/smtp_password.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = -1;

bool Verifies(RelayTls tls)
{
    return tls == RelayTls::Required || tls == RelayTls::Implicit;
}

// EHLO, and STARTTLS with EHLO again where `relay` asks for it and the relay offers it. Returns
// the EHLO reply that counts for the rest of the session: the one inside TLS, if there is TLS.
SmtpReply GreetAndSecure(RelaySession& session, const RelaySettings& relay, const std::string& hostname)
{
    const SmtpReply reply = session.Greet(hostname);
    if (relay.tls != RelayTls::Opportunistic && relay.tls != RelayTls::Required)
        return reply;
    // A relay that does not offer STARTTLS cannot be told from an attacker who removed the
    // offer; only Required refuses to go on without it.
    if (OffersExtension(reply, "STARTTLS")) {
        // Made before STARTTLS goes out: a trust store that cannot be loaded ends the session
        // while it is still plain.
        const RelayTlsContext tls(relay.host, relay.caFile, Verifies(relay.tls));
        if (session.StartTls(tls))
            return session.Greet(hostname);
    }
    if (relay.tls == RelayTls::Required)
        throw Poco::Net::SMTPException("the relay offers no TLS");
    return reply;
}

// Name lookup, connect (with the TLS handshake for implicit TLS), greeting, EHLO (and STARTTLS),
// LOGIN, the message when there is one, QUIT; all within `bound`. The outcome is settled before
// QUIT: the login accepted (the probe) or the message accepted (a send) is success, whatever QUIT
// meets.
int RunSession(const RelaySettings& relay, std::chrono::milliseconds bound, const SecretBuffer& password,
               const Poco::Net::MailMessage* message)
{
    const SessionClock::time_point deadline = SessionClock::now() + bound;
    // Asked now, so that the answer comes while the relay is looked up and connected to.
    HostNameQuestion hostName(relay.hostName);

    std::unique_ptr<RelaySession> session;
    Poco::Net::IPAddress localAddress;
    try {
        const RelayAddresses addresses =
            ResolveWithinBound(relay.host, relay.port, deadline, relay.lookUp);
        const Poco::Net::StreamSocket socket = ConnectToRelay(addresses, deadline);
        localAddress = socket.address().host();
        session = std::make_unique<RelaySession>(socket, deadline);
        if (relay.tls == RelayTls::Implicit)
            session->SecureConnection(RelayTlsContext(relay.host, relay.caFile, true));
        session->ReadGreeting();
    } catch (...) {
        // No greeting was accepted, so there is nobody to say QUIT to.
        return kFailure;
    }

    int result = kFailure;
    try {
        const std::string ehloName = ChooseEhloName(hostName.AnswerBy(deadline), localAddress);
        const SmtpReply reply = GreetAndSecure(*session, relay, ehloName);
        if (!OffersLoginMechanism(reply))
            throw Poco::Net::SMTPException("the relay offers no LOGIN authentication");
        session->LogInWithLogin(relay.licensingMailbox, password);
        if (message)
            session->SendMail(*message, OffersExtension(reply, "8BITMIME"), OffersExtension(reply, "PIPELINING"));
        result = kSuccess;
    } catch (...) {
    }
    // Sends QUIT unless the connection has already failed underneath (as after a failed
    // handshake: the relay is then no longer in a plain session).
    session->Quit();
    return result;
}

}  // namespace

int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText,
                    const std::u16string& resellerName, const std::string& replyAddress)
{
    try {
        // A control byte would let the address add header lines of its own; a longer one than
        // any mail path can carry would be refused by every relay.
        if (!IsAcceptableReplyAddress(replyAddress))
            return kFailure;
        // Before the session's clock starts, and held until it ends: the store may be waiting
        // for the user to unlock it.
        const SmtpPassword password(relay, relay.sendBound);
        if (password.IsEmpty())
            return kFailure;
        Poco::Net::MailMessage message;
        FillRequestMessage(message, relay.licensingMailbox, relay.requestMailbox, requestText,
                           resellerName, replyAddress);
        return RunSession(relay, relay.sendBound - password.TimeToReachStore(), password.Bytes(), &message);
    } catch (...) {
        return kFailure;
    }
}

int ProbeMailServer(const RelaySettings& relay)
{
    try {
        // As for a send: obtained before the session's clock starts.
        const SmtpPassword password(relay, relay.probeBound);
        if (password.IsEmpty())
            return kFailure;
        return RunSession(relay, relay.probeBound - password.TimeToReachStore(), password.Bytes(), nullptr);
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
