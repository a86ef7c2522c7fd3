#include "mail/request_mail.h"

#include <memory>

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/NetException.h>

#include "common/settings.h"
#include "mail/ehlo_name.h"
#include "mail/relay_address.h"
#include "mail/relay_session.h"
#include "mail/relay_tls.h"
#include "mail/request_message.h"
#include "mail/smtp_connection.h"
#include "mail/smtp_password.h"
#include "platform/credential_store.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = -1;

bool Verifies(RelayTls tls)
{
    return tls == RelayTls::Required || tls == RelayTls::Implicit;
}

// The lines of an EHLO reply that name AUTH mechanisms ("AUTH PLAIN LOGIN", "AUTH=LOGIN"), for
// reports; "no AUTH line" when there is none.
std::string AuthLinesOf(const SmtpReply& reply)
{
    std::string lines;
    for (const std::string& line : AuthLines(reply))
        lines += (lines.empty() ? "" : ", ") + line;
    return lines.empty() ? "no AUTH line" : lines;
}

// EHLO, and STARTTLS with EHLO again where `relay` asks for it and the relay offers it. Returns
// the EHLO reply that counts for the rest of the session: the one inside TLS, if there is TLS.
SmtpReply GreetAndSecure(RelaySession& session, const RelaySettings& relay, const std::string& hostname,
                         SessionRecorder& recorder)
{
    SmtpReply reply = session.Greet(hostname);
    if (relay.tls == RelayTls::Implicit)
        return reply;
    recorder.Begin(SessionStep::StartTls);
    const bool offered = OffersExtension(reply, "STARTTLS");
    if (relay.tls == RelayTls::Off) {
        recorder.Note(offered ? "the relay offers STARTTLS, but TLS is off in this build: the session stays plain"
                              : "TLS is off in this build: the session stays plain");
        return reply;
    }
    // A relay that does not offer STARTTLS cannot be told from an attacker who removed the
    // offer; only Required refuses to go on without it.
    if (offered) {
        recorder.Note("the relay offers STARTTLS");
        // Made before STARTTLS goes out: a trust store that cannot be loaded ends the session
        // while it is still plain.
        recorder.Begin(SessionStep::Tls);
        const RelayTlsContext tls(relay.host, relay.caCertificates, Verifies(relay.tls));
        if (session.StartTls(tls))
            return session.Greet(hostname);
        recorder.Note("the relay refuses STARTTLS");
    } else {
        recorder.Note("the relay offers no STARTTLS");
    }
    if (relay.tls == RelayTls::Required)
        throw Poco::Net::SMTPException("the relay offers no TLS, and this build requires it");
    recorder.Note("the session stays plain: opportunistic TLS goes on without it");
    return reply;
}

// Name lookup, connect (with the TLS handshake for implicit TLS), greeting, EHLO (and STARTTLS),
// LOGIN, the message when there is one, QUIT; all within `bound`. The outcome is settled before
// QUIT: the login accepted (the probe) or the message accepted (a send) is success, whatever QUIT
// meets.
int RunSession(const RelaySettings& relay, std::chrono::milliseconds bound, const SecretBuffer& password,
               const Poco::Net::MailMessage* message, SessionRecorder& recorder)
{
    const SessionClock::time_point deadline = SessionClock::now() + bound;
    // Asked now, so that the answer comes while the relay is looked up and connected to.
    HostNameQuestion hostName(relay.hostName);

    std::unique_ptr<RelaySession> session;
    Poco::Net::IPAddress localAddress;
    try {
        recorder.Begin(SessionStep::LookUp);
        Poco::Net::IPAddress literal;
        const bool isAddress = Poco::Net::IPAddress::tryParse(relay.host, literal);
        if (!isAddress)
            recorder.Note("looking up " + relay.host);
        const RelayAddresses addresses = ResolveWithinBound(relay.host, relay.port, deadline, relay.lookUp);
        if (recorder.IsObserved()) {
            std::string found;
            for (const Poco::Net::SocketAddress& address : addresses)
                found += (found.empty() ? "" : ", ") + address.host().toString();
            recorder.Note(isAddress ? relay.host + " is an address: nothing to look up" : relay.host + ": " + found);
        }
        recorder.Begin(SessionStep::Connect);
        const Poco::Net::StreamSocket socket = ConnectToRelay(addresses, deadline, &recorder);
        localAddress = socket.address().host();
        session = std::make_unique<RelaySession>(socket, deadline, &recorder);
        if (relay.tls == RelayTls::Implicit) {
            recorder.Begin(SessionStep::Tls);
            session->SecureConnection(RelayTlsContext(relay.host, relay.caCertificates, true));
        }
        session->ReadGreeting();
    } catch (...) {
        recorder.Fail(std::current_exception());
        // No greeting was accepted, so there is nobody to say QUIT to.
        recorder.Begin(SessionStep::Quit);
        recorder.Note("no QUIT: no greeting was accepted");
        return kFailure;
    }

    int result = kFailure;
    try {
        recorder.Begin(SessionStep::Ehlo);
        const std::string ehloName = ChooseEhloName(hostName.AnswerBy(deadline), localAddress);
        const SmtpReply reply = GreetAndSecure(*session, relay, ehloName, recorder);
        recorder.Begin(SessionStep::Login);
        if (OffersLoginMechanism(reply)) {
            recorder.Note("LOGIN offered (" + AuthLinesOf(reply) + ")");
            session->LogInWithLogin(relay.licensingMailbox, password);
            if (message)
                session->SendMail(*message, OffersExtension(reply, "8BITMIME"), OffersExtension(reply, "PIPELINING"));
            result = kSuccess;
            recorder.Succeed();
        } else {
            // As good as a refused login: this program has no other way in.
            recorder.Fail("the relay offers no LOGIN authentication (its EHLO reply has " + AuthLinesOf(reply) + ")",
                          SessionFailure::LoginRefused);
        }
    } catch (...) {
        recorder.Fail(std::current_exception());
    }
    // Sends QUIT unless the connection has already failed underneath (as after a failed
    // handshake: the relay is then no longer in a plain session).
    session->Quit();
    return result;
}

// Where the password came from, or why there is none (a failure of the session then).
void NotePasswordSource(const SmtpPassword& password, const RelaySettings& relay, SessionRecorder& recorder)
{
    if (!recorder.IsObserved())
        return;
    const std::string variable = settings::SmtpPasswordVariable;
    const std::string store = DescribeCredentialLocation(CredentialKeyFor(relay));
    switch (password.Source()) {
    case PasswordSource::Environment: recorder.Note("from the environment variable " + variable); return;
    case PasswordSource::CredentialStore: recorder.Note("from " + store); return;
    case PasswordSource::None: {
        std::string why = "the system's credential store does not answer";
        if (password.StoreAnswered())
            why = password.StoreFailure().empty() ? store + " holds none"
                                                  : store + " could not be read: " + password.StoreFailure();
        recorder.Fail("no password: the environment variable " + variable + " is not set (or empty), and " + why);
        return;
    }
    }
}

int Probe(const RelaySettings& relay, SessionRecorder& recorder)
{
    try {
        // As for a send: obtained before the session's clock starts.
        recorder.Begin(SessionStep::Password);
        const SmtpPassword password(relay, relay.probeBound);
        NotePasswordSource(password, relay, recorder);
        if (password.IsEmpty())
            return kFailure;
        return RunSession(relay, relay.probeBound - password.TimeToReachStore(), password.Bytes(), nullptr, recorder);
    } catch (...) {
        recorder.Fail(std::current_exception());
        return kFailure;
    }
}

int Send(const RelaySettings& relay, const std::u16string& requestText, const std::u16string& resellerName,
         const std::string& replyAddress, SessionRecorder& recorder)
{
    try {
        // A control byte would let the address add header lines of its own; a longer one than
        // any mail path can carry would be refused by every relay.
        recorder.Begin(SessionStep::Message);
        if (!IsAcceptableReplyAddress(replyAddress)) {
            recorder.Fail("the reply address holds a control character or is longer than " +
                          std::to_string(kMaxReplyAddressOctets) + " bytes");
            return kFailure;
        }
        // Before the session's clock starts, and held until it ends: the store may be waiting
        // for the user to unlock it.
        recorder.Begin(SessionStep::Password);
        const SmtpPassword password(relay, relay.sendBound);
        NotePasswordSource(password, relay, recorder);
        if (password.IsEmpty())
            return kFailure;
        recorder.Begin(SessionStep::Message);
        Poco::Net::MailMessage message;
        FillRequestMessage(message, relay.licensingMailbox, relay.requestMailbox, requestText, resellerName,
                           replyAddress);
        return RunSession(relay, relay.sendBound - password.TimeToReachStore(), password.Bytes(), &message, recorder);
    } catch (...) {
        recorder.Fail(std::current_exception());
        return kFailure;
    }
}

}  // namespace

int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress)
{
    SessionRecorder unobserved(nullptr);
    return Send(relay, requestText, resellerName, replyAddress, unobserved);
}

int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress, SessionReport& report)
{
    SessionRecorder recorder(&report);
    return Send(relay, requestText, resellerName, replyAddress, recorder);
}

int ProbeMailServer(const RelaySettings& relay)
{
    SessionRecorder unobserved(nullptr);
    return Probe(relay, unobserved);
}

int ProbeMailServer(const RelaySettings& relay, SessionReport& report)
{
    SessionRecorder recorder(&report);
    return Probe(relay, recorder);
}

int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress)
{
    try {
        return SendRequestMail(GetConfiguredRelaySettings(), requestText, resellerName, replyAddress);
    } catch (...) {
        return kFailure;
    }
}

int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress, SessionReport& report)
{
    try {
        return SendRequestMail(GetConfiguredRelaySettings(), requestText, resellerName, replyAddress, report);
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

int ProbeMailServer(SessionReport& report)
{
    try {
        return ProbeMailServer(GetConfiguredRelaySettings(), report);
    } catch (...) {
        return kFailure;
    }
}
