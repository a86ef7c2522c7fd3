// The SMTP session with the relay: the library's session, with the LOGIN exchange done here.
#pragma once

#include <string>

#include <Poco/Net/SMTPClientSession.h>
#include <Poco/Net/StreamSocket.h>

#include "mail/secret_buffer.h"

// True when a line of the EHLO reply is the AUTH keyword (any letter case, "AUTH mech ..." or the
// older "AUTH=mech ...") and LOGIN, in any letter case, is one of its mechanisms.
bool OffersLoginMechanism(const std::string& ehloReply);

class RelaySession : public Poco::Net::SMTPClientSession {
public:
    // `socket` must be connected to the relay; the session reads the greeting only in open().
    explicit RelaySession(const Poco::Net::StreamSocket& socket);

    // Greets with EHLO, and with HELO when EHLO is refused permanently, as the library does.
    // Returns the accepted reply, all its lines joined by '\n'; throws unless one is accepted.
    std::string Greet(const std::string& hostname);

    // AUTH LOGIN: the user name in base64 answers the first 334 challenge and the password the
    // second, whatever text the challenges carry; only when the first challenge asks for the
    // password is the order reversed. Requires 235 at the end; throws Poco::Net::SMTPException on
    // any other reply. The password's base64 line is built and sent from a wiped buffer.
    void LogInWithLogin(const std::string& userName, const SecretBuffer& password);

private:
    int SendSecretLine(const SecretBuffer& line, std::string& response);
};
