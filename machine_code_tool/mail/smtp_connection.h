// The byte stream to the relay, on which no wait outlasts the session's deadline.
#pragma once

#include <cstddef>

#include <Poco/Net/StreamSocket.h>

#include "mail/relay_address.h"
#include "mail/relay_tls.h"
#include "mail/session_report.h"

// Connects to one of the addresses, trying them in their order: when an attempt has neither
// succeeded nor failed after a quarter of a second, the next address is tried alongside it, and
// when one fails the next is tried at once (RFC 8305, section 5). So an address whose packets
// vanish (a dead IPv6 path) holds up the next one only briefly. The first attempt to succeed wins;
// the others are closed. Every attempt ends by `deadline`. Throws Poco::TimeoutException at the
// deadline and Poco::Exception when every address has failed. Each attempt, each failure and the
// connection made are noted in `recorder` when there is one.
Poco::Net::StreamSocket ConnectToRelay(const RelayAddresses& addresses, SessionClock::time_point deadline,
                                       SessionRecorder* recorder = nullptr);

// A connected socket and the instant by which every wait on it ends. It starts plain; StartTls
// turns it into a TLS connection, after which every byte goes through TLS.
class SmtpConnection {
public:
    SmtpConnection(const Poco::Net::StreamSocket& connected, SessionClock::time_point deadline);
    ~SmtpConnection();
    SmtpConnection(const SmtpConnection&) = delete;
    SmtpConnection& operator=(const SmtpConnection&) = delete;

    // Writes all `size` bytes, waiting for room at most until the deadline. A write that finds
    // the deadline passed still gets a few milliseconds, so that QUIT can leave after a reply
    // timed out on a connection that still stands.
    void Send(const char* bytes, std::size_t size);

    // Waits at most until the deadline for bytes and returns between 1 and `size` of them. The
    // end of the stream throws at once: the peer can only have closed the connection. Over TLS,
    // records that carry no data (key updates, session tickets, renegotiation) are taken one at
    // a time, and the deadline ends a peer that sends nothing else.
    std::size_t Receive(char* buffer, std::size_t size);

    // True when the peer has sent something (bytes, or the end of the stream) that nobody has
    // read yet; does not wait for more. Over TLS, records that carry no data (session tickets,
    // key updates) are taken in passing and do not count; a peer that sends nothing else is read
    // at most until the deadline.
    bool HasUnreadInput();

    // The TLS handshake as the client, within the deadline; from then on every byte goes through
    // TLS. Nothing of the peer's may be waiting unread: plain bytes that came before the
    // handshake could be taken for part of what follows it. The certificate is checked as `tls`
    // says. Throws when the handshake fails, times out or finds unread input; the connection is
    // broken then (its other end is no longer in a plain session). A refused certificate throws
    // Poco::Net::CertificateValidationException, whose text carries the reason
    // (RelayTlsContext::CertificateRefusal).
    void StartTls(const RelayTlsContext& tls);

    // The TLS session that StartTls set up; empty before.
    RelayTlsSession DescribeTls();

    // Reads and drops what the peer has sent that is there to be read now, without waiting (at
    // most some kilobytes). Before a close: a socket closed with unread input resets the
    // connection, and the reset can overtake what was sent last. Never throws.
    void DiscardArrivedInput();

    // Moves the deadline earlier (never later).
    void LimitDeadline(SessionClock::time_point deadline);

    // After the end of the stream, a reset, any other socket error, or a write that could not
    // finish, the connection is broken: every further Send and Receive throws without touching
    // the network.
    bool IsBroken() const { return m_broken; }

    void Close();

private:
    void ThrowIfBroken() const;
    // Waits until the socket is ready for `mode` (SELECT_READ or SELECT_WRITE) or `deadline`;
    // throws Poco::TimeoutException at the deadline.
    void WaitFor(int mode, SessionClock::time_point deadline, const char* what);

    Poco::Net::StreamSocket m_socket;  // a SecureStreamSocket after StartTls
    SessionClock::time_point m_deadline;
    bool m_broken = false;
    bool m_secure = false;
    // A byte that HasUnreadInput had to take out of TLS to see that data was there; the next
    // Receive hands it out first.
    bool m_holdsByte = false;
    char m_heldByte = 0;
};
