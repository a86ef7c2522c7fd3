#include "mail/smtp_connection.h"

#include <algorithm>
#include <string>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Timespan.h>

#include <openssl/err.h>

#include "platform/system_error.h"

namespace {

// Long enough to hand a short command to an idle socket, short enough not to stretch a bound.
constexpr std::chrono::milliseconds kGraceForLastWrite{10};

// How long an attempt to connect has to itself before the next address is tried alongside it
// (the "connection attempt delay" of RFC 8305, section 5).
constexpr std::chrono::milliseconds kConnectionAttemptDelay{250};

// OpenSSL tells why a TLS call failed from the thread's error queue; an entry left there by an
// earlier call (of this session or another) would turn "wait for more bytes" into a failure.
void ClearTlsErrors()
{
    ERR_clear_error();
}

Poco::Timespan ToTimespan(std::chrono::microseconds span)
{
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(span.count() > 0 ? span.count() : 0));
}

Poco::Timespan Until(SessionClock::time_point deadline)
{
    return ToTimespan(std::chrono::duration_cast<std::chrono::microseconds>(deadline - SessionClock::now()));
}

void NoteIn(SessionRecorder* recorder, const std::string& text)
{
    if (recorder)
        recorder->Note(text);
}

}  // namespace

Poco::Net::StreamSocket ConnectToRelay(const RelayAddresses& addresses, SessionClock::time_point deadline,
                                       SessionRecorder* recorder)
{
    if (addresses.empty())
        throw Poco::Net::HostNotFoundException("no address to connect to");
    // Attempts under way, with the address each goes to; each closes when it is dropped, the one
    // that wins excepted.
    struct Attempt {
        Poco::Net::StreamSocket socket;
        Poco::Net::SocketAddress address;
    };
    std::vector<Attempt> pending;
    std::string lastError = "no address answered";
    std::size_t next = 0;
    SessionClock::time_point nextStart = SessionClock::now();
    for (;;) {
        const SessionClock::time_point now = SessionClock::now();
        if (now >= deadline)
            throw Poco::TimeoutException("no address answered within the bound");
        if (next < addresses.size() && (pending.empty() || now >= nextStart)) {
            NoteIn(recorder, "trying " + addresses[next].toString());
            try {
                Poco::Net::StreamSocket attempt;
                attempt.connectNB(addresses[next]);
                pending.push_back({attempt, addresses[next]});
            } catch (const Poco::Exception& e) {
                lastError = e.displayText();  // failed at once: the next goes without a pause
                NoteIn(recorder, addresses[next].toString() + ": " + lastError);
            }
            ++next;
            nextStart = now + kConnectionAttemptDelay;
            continue;
        }
        if (pending.empty())
            throw Poco::Net::NetException(lastError);

        const SessionClock::time_point wakeUp = next < addresses.size() && nextStart < deadline ? nextStart : deadline;
        Poco::Net::Socket::SocketList readable;
        Poco::Net::Socket::SocketList writable;
        for (const Attempt& attempt : pending)
            writable.push_back(attempt.socket);
        Poco::Net::Socket::SocketList failed(writable);
        Poco::Net::Socket::select(readable, writable, failed, Until(wakeUp));
        for (auto attempt = pending.begin(); attempt != pending.end();) {
            const bool isWritable = std::find(writable.begin(), writable.end(), attempt->socket) != writable.end();
            const bool isFailed = std::find(failed.begin(), failed.end(), attempt->socket) != failed.end();
            if (!isWritable && !isFailed) {
                ++attempt;
                continue;
            }
            const int error = attempt->socket.impl()->socketError();
            if (error == 0 && isWritable) {
                Poco::Net::StreamSocket connected = attempt->socket;
                connected.setBlocking(true);
                // Every write is a whole command (or the whole rest of the message): nothing to
                // gain from holding it back until the previous one is acknowledged.
                connected.setNoDelay(true);
                if (recorder)
                    recorder->Note("connected to " + attempt->address.toString() + ", from " +
                                   connected.address().toString());
                return connected;
            }
            lastError = "connect to " + attempt->address.toString() + " failed: " + SystemErrorText(error);
            NoteIn(recorder, lastError);
            attempt = pending.erase(attempt);
            // A failed attempt makes room for the next address at once.
            nextStart = SessionClock::now();
        }
    }
}

SmtpConnection::SmtpConnection(const Poco::Net::StreamSocket& connected, SessionClock::time_point deadline)
    : m_socket(connected), m_deadline(deadline)
{}

SmtpConnection::~SmtpConnection()
{
    try {
        Close();
    } catch (...) {
    }
}

void SmtpConnection::Send(const char* bytes, std::size_t size)
{
    ThrowIfBroken();
    const SessionClock::time_point graceEnd = SessionClock::now() + kGraceForLastWrite;
    const SessionClock::time_point deadline = m_deadline > graceEnd ? m_deadline : graceEnd;
    std::size_t sent = 0;
    int mode = Poco::Net::Socket::SELECT_WRITE;
    try {
        while (sent < size) {
            const Poco::Timespan left = Until(deadline);
            if (left <= 0 || !m_socket.poll(left, mode))
                throw Poco::TimeoutException("the peer takes no more bytes");
            // A blocking send waits for room for all of its bytes; the send time-out caps that.
            // The TLS socket does not block.
            if (!m_secure)
                m_socket.setSendTimeout(left);
            ClearTlsErrors();
            const int n = m_socket.sendBytes(bytes + sent, static_cast<int>(size - sent));
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                mode = Poco::Net::Socket::SELECT_WRITE;
            } else if (m_secure && n == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE) {
                mode = Poco::Net::Socket::SELECT_WRITE;
            } else if (m_secure && n == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ) {
                mode = Poco::Net::Socket::SELECT_READ;  // TLS has to hear from the peer first
            } else {
                throw Poco::Net::NetException("the peer takes no more bytes");
            }
        }
    } catch (...) {
        // Part of a command may have left: nothing sent after it could be understood.
        m_broken = true;
        throw;
    }
}

std::size_t SmtpConnection::Receive(char* buffer, std::size_t size)
{
    ThrowIfBroken();
    if (m_holdsByte) {
        m_holdsByte = false;
        buffer[0] = m_heldByte;
        return 1;
    }
    int mode = Poco::Net::Socket::SELECT_READ;
    for (;;) {
        // What TLS has already decrypted is no longer in the socket, where poll would see it.
        const bool decrypted = m_secure && mode == Poco::Net::Socket::SELECT_READ && m_socket.available() > 0;
        if (!decrypted)
            WaitFor(mode, m_deadline, "no reply within the bound");
        int received = 0;
        try {
            ClearTlsErrors();
            received = m_socket.receiveBytes(buffer, static_cast<int>(size));
        } catch (...) {
            m_broken = true;
            throw;
        }
        if (received > 0)
            return static_cast<std::size_t>(received);
        // A TLS record without data (a session ticket, a key update), or one not complete yet:
        // the next wait checks the deadline, however many of them the peer sends.
        if (m_secure && received == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ) {
            mode = Poco::Net::Socket::SELECT_READ;
            continue;
        }
        if (m_secure && received == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE) {
            mode = Poco::Net::Socket::SELECT_WRITE;
            continue;
        }
        m_broken = true;
        throw Poco::Net::ConnectionResetException("the peer closed the connection");
    }
}

bool SmtpConnection::HasUnreadInput()
{
    if (m_broken)
        return false;
    if (m_holdsByte)
        return true;
    try {
        if (!m_secure)
            return m_socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ);
        // Over TLS, what poll sees may be records without data: only reading tells. A byte of
        // data that turns up is held for the next Receive. The deadline ends a peer that keeps
        // sending such records.
        while (m_socket.available() == 0 && m_socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ) &&
               SessionClock::now() < m_deadline) {
            ClearTlsErrors();
            const int n = m_socket.receiveBytes(&m_heldByte, 1);
            if (n > 0) {
                m_holdsByte = true;
                return true;
            }
            if (n == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE)
                return false;  // TLS has something to say first; the next Send lets it
            if (n != Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ)
                return true;  // the end of the stream
        }
        return m_socket.available() > 0;
    } catch (...) {
        m_broken = true;
        return false;
    }
}

void SmtpConnection::StartTls(const RelayTlsContext& tls)
{
    ThrowIfBroken();
    if (HasUnreadInput()) {
        m_broken = true;
        throw Poco::Net::SMTPException("the relay sent something before the TLS handshake");
    }
    try {
        // The handshake and everything after it go without blocking, so that no wait outlasts
        // the deadline.
        m_socket.setBlocking(false);
        Poco::Net::SecureStreamSocket secure =
            Poco::Net::SecureStreamSocket::attach(m_socket, tls.ServerName(), tls.Context());
        // From here on Close ends the TLS session too.
        m_socket = secure;
        m_secure = true;
        for (;;) {
            ClearTlsErrors();
            const int result = secure.completeHandshake();
            if (result == 1)
                break;
            if (result == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ)
                WaitFor(Poco::Net::Socket::SELECT_READ, m_deadline, "no TLS handshake within the bound");
            else if (result == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_WRITE)
                WaitFor(Poco::Net::Socket::SELECT_WRITE, m_deadline, "no TLS handshake within the bound");
            else
                throw Poco::Net::SSLConnectionUnexpectedlyClosedException("during the TLS handshake");
        }
        if (tls.Verifies() && !secure.havePeerCertificate())
            throw Poco::Net::CertificateValidationException("the relay showed no certificate");
    } catch (...) {
        m_broken = true;
        // The library reports a refused certificate only as "certificate verify failed"; the
        // reason goes with the failure instead.
        const std::string refusal = tls.CertificateRefusal();
        if (!refusal.empty())
            throw Poco::Net::CertificateValidationException("the relay's certificate is refused", refusal);
        throw;
    }
}

RelayTlsSession SmtpConnection::DescribeTls()
{
    if (!m_secure)
        return {};
    Poco::Net::SecureStreamSocket secure(m_socket);
    return DescribeTlsSession(secure);
}

void SmtpConnection::DiscardArrivedInput()
{
    constexpr std::size_t kMostBytes = std::size_t{16} * 1024;
    // Records without data (session tickets, key updates) come one to a read; a few of them may
    // stand before the bytes that matter.
    constexpr int kMostRecordsWithoutData = 16;
    char buffer[1024];
    try {
        std::size_t discarded = 0;
        int recordsWithoutData = 0;
        while (!m_broken && discarded < kMostBytes) {
            if (m_holdsByte) {
                m_holdsByte = false;
                ++discarded;
                continue;
            }
            const bool waiting = (m_secure && m_socket.available() > 0) ||
                                 m_socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ);
            if (!waiting)
                return;
            ClearTlsErrors();
            const int n = m_socket.receiveBytes(buffer, static_cast<int>(sizeof buffer));
            if (m_secure && n == Poco::Net::SecureStreamSocket::ERR_SSL_WANT_READ &&
                ++recordsWithoutData < kMostRecordsWithoutData)
                continue;  // a TLS record without data (or part of a record)
            if (n <= 0)
                return;  // the end of the stream, or more records without data than are worth it
            discarded += static_cast<std::size_t>(n);
        }
    } catch (...) {
        m_broken = true;
    }
}

void SmtpConnection::LimitDeadline(SessionClock::time_point deadline)
{
    if (deadline < m_deadline)
        m_deadline = deadline;
}

void SmtpConnection::Close()
{
    m_broken = true;
    m_socket.close();
}

void SmtpConnection::ThrowIfBroken() const
{
    if (m_broken)
        throw Poco::Net::NetException("the connection has already failed");
}

void SmtpConnection::WaitFor(int mode, SessionClock::time_point deadline, const char* what)
{
    const Poco::Timespan left = Until(deadline);
    if (left <= 0 || !m_socket.poll(left, mode))
        throw Poco::TimeoutException(what);
}
