// The relay's addresses: its name looked up within the session's bound.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <Poco/Net/SocketAddress.h>

#include "mail/relay_settings.h"

using SessionClock = std::chrono::steady_clock;

using RelayAddresses = std::vector<Poco::Net::SocketAddress>;

// The system resolver (getaddrinfo) as a RelayLookUp: the IPv6 and IPv4 addresses of the name for
// TCP, in the resolver's order (the system's address selection), each address once.
std::vector<std::string> LookUpWithSystemResolver(const std::string& host);

// The addresses of `host` by `lookUp` (the system resolver when empty), with `port`, within what
// is left until `deadline`. An IP address literal is its own answer. Otherwise the lookup runs on
// a thread of its own: a resolver that never answers (a dead name server, a captive portal)
// cannot be interrupted, so at the deadline the thread is left to finish on its own and its
// answer is dropped. Throws Poco::TimeoutException at the deadline,
// Poco::Net::HostNotFoundException for a name without addresses, Poco::Exception for an answer
// that is no IP address, and what `lookUp` throws.
RelayAddresses ResolveWithinBound(const std::string& host, unsigned short port, SessionClock::time_point deadline,
                                  const RelayLookUp& lookUp);
