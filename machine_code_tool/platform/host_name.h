// The name this computer goes by on the network, for the greeting of a mail session.
#pragma once

#include <string>

// The computer's fully qualified domain name as the system knows it, as UTF-8; empty when the
// system gives none. It is not checked here: it may be a bare name ("DESKTOP-4F2K9QX", "vm"), or
// hold characters beyond ASCII.
// - Windows: GetComputerNameExW(ComputerNameDnsFullyQualified), which is the bare name on a PC
//   without a primary DNS suffix; never waits on the network.
// - Linux: the canonical name that the resolver gives for the host name (getaddrinfo with
//   AI_CANONNAME), or the host name itself when the resolver knows no other. This may wait for a
//   name server as long as the resolver does, so callers bound it.
std::string ReadFullyQualifiedHostName();
