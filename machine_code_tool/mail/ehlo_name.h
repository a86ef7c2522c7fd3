// The client's name in EHLO and HELO. Relays commonly refuse mail from a client that greets them
// with a bare host name ("504 5.5.2 <vm>: Helo command rejected: need fully-qualified hostname"),
// and many PCs have no other: such a client names itself by its address instead (RFC 5321,
// sections 4.1.1.1 and 4.1.3).
#pragma once

#include <string>

#include <Poco/Net/IPAddress.h>

#include "mail/relay_address.h"
#include "mail/relay_settings.h"

// True for a fully qualified domain name that any relay takes: at most 253 characters of ASCII
// letters, digits, hyphens and dots, in at least two labels of 1 to 63 characters each that
// neither begin nor end with a hyphen, the last label not all digits (that would read as an
// address), and not a name of the local host or of no domain ("localhost", "localhost.<any>",
// "<any>.localhost", "<any>.localdomain": no relay can look any of them up).
bool IsUsableEhloDomain(const std::string& name);

// The address literal of `address`: "[192.0.2.10]", or "[IPv6:2001:db8::1]" without any zone.
std::string AddressLiteral(const Poco::Net::IPAddress& address);

// `fullyQualifiedName` when it is usable (IsUsableEhloDomain), otherwise the address literal of
// `localAddress`, the connection's own end.
std::string ChooseEhloName(const std::string& fullyQualifiedName, const Poco::Net::IPAddress& localAddress);

// The computer's fully qualified name for a session that starts now: from `read` when it is set
// (called at once), otherwise from the system (ReadFullyQualifiedHostName). The system is asked
// once per process, on a thread of its own, since its resolver may wait on a name server; the
// answer is given to every session that asks after it came. A session waits for the first answer
// at most until `deadline`, and never longer than a second after the question went out; without
// an answer by then the name is empty (and the session names itself by its address).
class HostNameQuestion {
public:
    explicit HostNameQuestion(const RelayHostName& read);
    std::string AnswerBy(SessionClock::time_point deadline);

private:
    RelayHostName m_read;
};
