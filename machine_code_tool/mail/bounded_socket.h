// A TCP connection on which no wait outlasts one fixed instant.
#pragma once

#include <chrono>
#include <string>

#include <Poco/Net/StreamSocket.h>

using SessionClock = std::chrono::steady_clock;

// Resolves `host` and connects to it within what is left until `deadline`. On the connection
// returned:
// - every read and every write waits at most until `deadline`, however the peer spaces its bytes;
//   a read past it throws Poco::TimeoutException;
// - the end of the stream while a read is waiting throws at once: the peer can only have closed
//   the connection, and nothing can come after that;
// - after such an end, a reset, any other socket error, or a write that could not finish, every
//   further read and write throws without touching the network;
// - a write that finds the deadline passed still gets a few milliseconds, so that QUIT can leave
//   after a reply timed out on a connection that still stands.
// Throws Poco::Exception (host not found, refused, timed out) when no connection is made.
// Name resolution itself is the system resolver's and is not bounded here.
Poco::Net::StreamSocket ConnectBoundedSocket(const std::string& host, unsigned short port,
                                             SessionClock::time_point deadline);
