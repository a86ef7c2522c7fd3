/*
 * Builds a stream socket whose connect, reads and writes are all bounded by one deadline on the
 * steady clock. A private StreamSocketImpl subclass holds the deadline and a broken flag. Before
 * each wait it recomputes the time left, polls for readiness with it, and only then calls the base
 * receive or send. A failure, a read of no bytes, an unfinished write or close sets the broken
 * flag, after which every read and write throws before touching the socket. ConnectBoundedSocket
 * creates the implementation, gives it to a StreamSocket and connects through it, so the returned
 * socket keeps these rules for its whole life.
 */
#include "mail/bounded_socket.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timespan.h>

namespace {

// Long enough to hand a short command to an idle socket, short enough not to stretch a bound.
constexpr std::chrono::milliseconds kGraceForLastWrite{10};

// Every operation reads the clock afresh against the stored deadline, so all calls on one
// connection share a single absolute bound rather than a time-out per call.
class BoundedSocketImpl : public Poco::Net::StreamSocketImpl {
public:
    explicit BoundedSocketImpl(SessionClock::time_point deadline)
        : m_deadline(deadline)
    {
    }

    using Poco::Net::StreamSocketImpl::receiveBytes;
    using Poco::Net::StreamSocketImpl::sendBytes;

    // Refuses to start once the deadline has passed; otherwise the remaining time becomes the
    // connect time-out, e.g. 2.5 s left gives connect(address, 2.5 s).
    void ConnectWithinBound(const Poco::Net::SocketAddress& address)
    {
        const Poco::Timespan left = TimeLeft();
        if (left <= 0)
            throw Poco::TimeoutException("no time left to connect");
        connect(address, left);
    }

    int receiveBytes(void* buffer, int length, int flags) override
    {
        ThrowIfBroken();
        const Poco::Timespan left = TimeLeft();
        // poll waits at most the remaining time for readable data; a false result or no time left
        // ends in a time-out without any receive, so a slow peer cannot hold the read past the
        // deadline.
        if (left <= 0 || !poll(left, SELECT_READ))
            throw Poco::TimeoutException("no reply within the bound");
        int received = 0;
        try {
            received = Poco::Net::StreamSocketImpl::receiveBytes(buffer, length, flags);
        } catch (...) {
            // Any error from the base receive marks the connection broken before rethrowing, so
            // later calls fail at once.
            m_broken = true;
            throw;
        }
        // After poll reported the socket readable, zero bytes means the peer shut its side down; a
        // negative count is handled the same way.
        if (received <= 0) {
            m_broken = true;
            throw Poco::Net::ConnectionResetException("the peer closed the connection");
        }
        return received;
    }

    int sendBytes(const void* buffer, int length, int flags) override
    {
        ThrowIfBroken();
        const char* bytes = static_cast<const char*>(buffer);
        int sent = 0;
        try {
            // Loops because one send may take only part of the buffer; each round gets a fresh
            // time left, raised to the grace period, so with 3 ms left the round still waits up to
            // 10 ms.
            while (sent < length) {
                Poco::Timespan left = TimeLeft();
                if (left < ToTimespan(kGraceForLastWrite))
                    left = ToTimespan(kGraceForLastWrite);
                if (!poll(left, SELECT_WRITE))
                    throw Poco::TimeoutException("the peer takes no more bytes");
                // A blocking send waits for room for all of its bytes; the send time-out caps that.
                setSendTimeout(left);
                // The qualified call reaches SocketImpl directly, bypassing both this override and
                // StreamSocketImpl's, so each round sends once under this loop's own poll and
                // time-out.
                const int n = SocketImpl::sendBytes(bytes + sent, length - sent, flags);
                // A count that is not positive makes no progress; throwing keeps the loop from
                // spinning.
                if (n <= 0)
                    throw Poco::Net::NetException("the peer takes no more bytes");
                sent += n;
            }
        } catch (...) {
            // Part of a command may have left: nothing sent after it could be understood.
            m_broken = true;
            throw;
        }
        return sent;
    }

    void close() override
    {
        // Setting the flag first makes any read or write after close throw this class's
        // NetException instead of reaching a closed descriptor.
        m_broken = true;
        Poco::Net::StreamSocketImpl::close();
    }

private:
    static Poco::Timespan ToTimespan(std::chrono::microseconds span)
    {
        // Poco::Timespan's single-argument constructor counts microseconds, which is why callers
        // convert to microseconds first.
        return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(span.count()));
    }

    Poco::Timespan TimeLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            m_deadline - SessionClock::now());
        // A passed deadline is clamped to zero so callers can test left <= 0 in one way.
        return ToTimespan(left.count() > 0 ? left : std::chrono::microseconds(0));
    }

    void ThrowIfBroken() const
    {
        if (m_broken)
            throw Poco::Net::NetException("the connection has already failed");
    }

    SessionClock::time_point m_deadline;
    // Set in four places and never cleared: once failed, the connection stays failed.
    bool m_broken = false;
};

}  // namespace

Poco::Net::StreamSocket ConnectBoundedSocket(const std::string& host, unsigned short port,
                                             SessionClock::time_point deadline)
{
    // SocketAddress resolves the host name here, before the deadline is looked at.
    const Poco::Net::SocketAddress address(host, port);
    auto* impl = new BoundedSocketImpl(deadline);
    // The socket owns the implementation from here on, also when the connect throws.
    Poco::Net::StreamSocket socket(impl);
    // The connect goes through impl rather than socket.connect so that it uses the time-out
    // derived from the deadline.
    impl->ConnectWithinBound(address);
    return socket;
}
