#pragma once

#include <string>

#include "mail/relay_settings.h"
#include "mail/session_report.h"

// Mails one licence request to the request mailbox through the configured relay. The body is the
// request text in UTF-8; the subject carries the reseller name and the reply address, which also
// goes into the "Reply-to" header. Returns 0 when the relay accepted the message, -1 otherwise.
int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress);

// Connects to the configured relay, reads its greeting, logs in and quits. Returns 0 when all of
// that succeeded, -1 otherwise.
int ProbeMailServer();

// The same two, reporting to `report` what they do: each step as it happens (report.observe),
// and how the session ended (report.outcome: success, or the step that failed, the reason and the
// relay's reply). The result, and all that goes over the network, is exactly that of the calls
// without a report.
int SendRequestMail(const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress, SessionReport& report);
int ProbeMailServer(SessionReport& report);

// The same two, through the relay that `relay` describes. Both:
// - return -1 without opening a connection when there is no SMTP password (SmtpPassword: the
//   environment variable, then the credential store);
// - end within their bound (relay.sendBound, relay.probeBound): the time the credential store
//   takes to answer and everything from the name lookup on count against it, the user's time at
//   the store's unlock prompt does not; running out of it is -1;
// - try every address of the relay's name in the resolver's order;
// - protect the session as relay.tls says (RelayTls), the handshake inside the bound; under
//   Required and Implicit no credential is sent unless TLS is up with a verified certificate;
// - fail on a malformed reply, a reply beyond the limits of SmtpReplyParser, or bytes that the
//   relay sends out of turn;
// - greet the relay with the computer's fully qualified name, or with the address literal of the
//   connection's own end when it has none that a relay would take (ehlo_name.h);
// - log in with AUTH LOGIN and the user name as its initial response, and send a message's
//   envelope as one pipelined group where the relay offers PIPELINING;
// - send QUIT whenever the greeting was accepted and the connection still stands, also after a
//   failure, and close the connection without waiting for its reply;
// - let no exception escape.
// The probe returns 0 once the login is accepted, and a send once the relay accepted the
// message; what QUIT meets after that changes nothing.
// SendRequestMail also returns -1, before any network activity, for a reply address that holds a
// control byte (below 0x20, or 0x7F) or is longer than 254 bytes.
int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress);
int ProbeMailServer(const RelaySettings& relay);
int SendRequestMail(const RelaySettings& relay, const std::u16string& requestText, const std::u16string& resellerName,
                    const std::string& replyAddress, SessionReport& report);
int ProbeMailServer(const RelaySettings& relay, SessionReport& report);
