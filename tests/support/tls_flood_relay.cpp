/*
 * Runs a one-connection SMTP server in its own thread for tests. The constructor binds a loopback
 * port and starts Serve, which accepts one client and hands it to Converse. Converse answers plain
 * SMTP lines until STARTTLS, then passes the socket to Flood, which does a TLS 1.3 server
 * handshake and then sends KeyUpdate after KeyUpdate. Each stage waits in 20 ms poll slices and
 * checks the atomic stop flag and a deadline, so Finish or the destructor can end it by setting
 * the flag and joining. Only that thread fills the transcript, and Finish returns it after the
 * join.
 */
#include "support/tls_flood_relay.h"

#include <memory>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/Net/Net.h>
#include <Poco/Net/SocketAddress.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

using Clock = std::chrono::steady_clock;

// However the client behaves, a session ends this long after it began (a hang guard: the
// client's bound is far shorter).
constexpr std::chrono::seconds kSessionLife{20};
// Bounds how long any single wait blocks, and so how late the relay notices m_stop: about one
// slice at most.
constexpr std::chrono::milliseconds kPollSlice{20};

// One deleter serves the four OpenSSL types held here, because overload resolution picks the
// matching free function, so Owned<T> works for each of them.
struct SslDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    void operator()(SSL* ssl) const { SSL_free(ssl); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
};
template <typename T>
using Owned = std::unique_ptr<T, SslDeleter>;

// Poco::Timespan counts microseconds, so the 20 ms slice becomes 20000.
Poco::Timespan Slice()
{
    return Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(kPollSlice).count());
}

// A server context for TLS 1.3 only (key updates exist only there),
// with a self-signed P-256 certificate for relay.test made here.
Owned<SSL_CTX> MakeServerContext()
{
    // The P-256 key signs its own certificate below. If either allocation fails, nothing has been
    // set yet, and the Owned holders free whatever was made.
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> certificate(X509_new());
    if (!key || !certificate)
        throw Poco::RuntimeException("cannot make the flood relay's key");
    // Version field 2 means X.509 v3, since the field counts from zero. The certificate is valid
    // from one hour before now to one day after.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24L * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("relay.test"), -1, -1,
                               0);
    // The subject name is also the issuer, and the same key signs the certificate, which makes it
    // self-signed.
    X509_set_issuer_name(certificate.get(), name);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0)
        throw Poco::RuntimeException("cannot sign the flood relay's certificate");

    // With the minimum set to TLS 1.3, no older version can be negotiated. The context takes its
    // own references to the certificate and key, so the holders above can free theirs on return.
    Owned<SSL_CTX> context(SSL_CTX_new(TLS_server_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION) != 1 ||
        SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1)
        throw Poco::RuntimeException("cannot set up the flood relay's TLS");
    return context;
}

// Port 0 lets the system pick a free port, and Port() reads back which one it chose.
Poco::Net::ServerSocket ListenOnLoopback()
{
    // Windows sockets need starting in a statically linked program (nothing to do elsewhere).
    Poco::Net::initializeNetwork();
    return Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0));
}

}  // namespace

// Joins the commands, then the handshake state and the count, e.g. "EHLO x | STARTTLS | handshake
// done | 5 flood records".
std::string TlsFloodTranscript::Dump() const
{
    std::ostringstream out;
    for (const std::string& line : commands)
        out << line << " | ";
    out << (handshakeDone ? "handshake done" : "no handshake") << " | " << floodMessages << " flood records";
    return out.str();
}

// The listener is bound in the initializer list, so Port() is valid as soon as the constructor
// returns, before the thread has accepted anything.
TlsFloodRelay::TlsFloodRelay(TlsFlood flood) : m_flood(flood), m_listener(ListenOnLoopback())
{
    m_thread = std::thread([this] { Serve(); });
}

// Setting the flag makes whichever loop the thread is in exit within a slice. The join is skipped
// if Finish has already joined.
TlsFloodRelay::~TlsFloodRelay()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

unsigned short TlsFloodRelay::Port() const
{
    return m_listener.address().port();
}

// Because the join comes before the return, the transcript is copied only after the relay's thread
// has made its last write.
TlsFloodTranscript TlsFloodRelay::Finish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_transcript;
}

// Serves one connection only: once Converse returns, Serve returns and the thread ends, so a
// second client is never served. A Poco exception from any stage ends the session, and the
// transcript keeps what was recorded so far.
void TlsFloodRelay::Serve()
{
    // Serve, Converse and Flood each set their own deadline from the moment they start.
    const Clock::time_point end = Clock::now() + kSessionLife;
    try {
        while (!m_stop && Clock::now() < end) {
            if (m_listener.poll(Slice(), Poco::Net::Socket::SELECT_READ)) {
                Poco::Net::StreamSocket connection = m_listener.acceptConnection();
                Converse(connection);
                return;
            }
        }
    } catch (const Poco::Exception&) {
        // The client went away: the session is over.
    }
}

// Collects raw bytes and handles one line per turn. With no complete line, it polls and receives
// more. Otherwise it takes the line out, records it and answers according to its first word.
void TlsFloodRelay::Converse(Poco::Net::StreamSocket& connection)
{
    const Clock::time_point end = Clock::now() + kSessionLife;
    auto send = [&connection](const std::string& bytes) {
        connection.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
    };
    send("220 relay.test ESMTP flood\r\n");
    std::string in;
    char buffer[1024];
    while (!m_stop && Clock::now() < end) {
        const std::size_t lf = in.find('\n');
        if (lf == std::string::npos) {
            if (!connection.poll(Slice(), Poco::Net::Socket::SELECT_READ))
                continue;
            const int n = connection.receiveBytes(buffer, sizeof buffer);
            // A result of zero or less means the client closed or failed, and the session ends.
            if (n <= 0)
                return;
            in.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        std::string line = in.substr(0, lf);
        in.erase(0, lf + 1);
        // A line ending in CRLF and one ending in a bare LF are stored the same way, e.g. "EHLO
        // x\r\n" becomes "EHLO x".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_transcript.commands.push_back(line);
        // The verb is everything before the first space, or the whole line. Only all-upper or
        // all-lower spellings match, so "Ehlo" gets the 530 reply.
        const std::string verb = line.substr(0, line.find(' '));
        if (verb == "EHLO" || verb == "ehlo") {
            // The 250- lines continue the reply, and "250 " ends it. The reply offers STARTTLS and
            // AUTH LOGIN.
            send("250-relay.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n");
        } else if (verb == "STARTTLS" || verb == "starttls") {
            send("220 2.0.0 Ready to start TLS\r\n");
            // After the 220 reply the socket belongs to TLS, and the session never returns to
            // plain lines.
            Flood(connection);
            return;
        } else if (verb == "QUIT" || verb == "quit") {
            send("221 2.0.0 Bye\r\n");
            return;
        } else {
            send("530 5.7.0 Must issue a STARTTLS command first\r\n");
        }
    }
}

// Drives the server side of TLS with OpenSSL directly on the raw socket. SSL_do_handshake performs
// the handshake and, once it is done, sends each queued KeyUpdate. A return of 1 means all pending
// handshake data went out.
void TlsFloodRelay::Flood(Poco::Net::StreamSocket& connection)
{
    const Clock::time_point end = Clock::now() + kSessionLife;
    const Owned<SSL_CTX> context = MakeServerContext();
    const Owned<SSL> ssl(SSL_new(context.get()));
    if (!ssl)
        return;
    // The socket is non-blocking, so each SSL call returns WANT_READ or WANT_WRITE instead of
    // waiting, and the loop keeps checking m_stop and the deadline.
    connection.setBlocking(false);
    SSL_set_fd(ssl.get(), static_cast<int>(connection.impl()->sockfd()));
    SSL_set_accept_state(ssl.get());

    // The handshake, then one flood record after another. A record that could not go out whole
    // (the client's side is full) is finished before the next is queued.
    bool queued = false;
    char drained[16 * 1024];
    while (!m_stop && Clock::now() < end) {
        // In KeyUpdates mode, the client's pending bytes are read straight off the socket,
        // bypassing the SSL object. The zero timeout means the loop never waits here.
        if (m_transcript.handshakeDone && m_flood == TlsFlood::KeyUpdates) {
            // The client's answers, thrown away unread by TLS.
            while (connection.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
                const int n = connection.receiveBytes(drained, sizeof drained);
                if (n <= 0)
                    return;  // the client has gone
            }
        }
        if (m_transcript.handshakeDone && !queued) {
            // SSL_KEY_UPDATE_REQUESTED asks the client to update its own keys, so the client sends
            // a KeyUpdate back.
            if (SSL_key_update(ssl.get(), SSL_KEY_UPDATE_REQUESTED) != 1)
                return;
            queued = true;
        }
        // SSL_get_error consults this thread's OpenSSL error queue. Stale entries from earlier
        // calls must be cleared first, or a failure could be misread.
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl.get());
        // The first success is the handshake itself and is not counted. Each later success is a
        // KeyUpdate fully written, e.g. three successes give one handshake and two flood records.
        if (result == 1) {
            if (m_transcript.handshakeDone)
                ++m_transcript.floodMessages;
            m_transcript.handshakeDone = true;
            queued = false;
            continue;
        }
        const int error = SSL_get_error(ssl.get(), result);
        // WANT_READ is expected only during the handshake; after it, WANT_READ falls to the last
        // branch and ends the session. On WANT_WRITE, KeyUpdates mode also wakes when the socket
        // is readable, so the drain above runs as soon as the client's answers arrive rather than
        // after the slice.
        if (error == SSL_ERROR_WANT_READ && !m_transcript.handshakeDone)
            connection.poll(Slice(), Poco::Net::Socket::SELECT_READ);
        else if (error == SSL_ERROR_WANT_WRITE)
            connection.poll(Slice(), m_flood == TlsFlood::KeyUpdates
                                         ? Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_WRITE
                                         : Poco::Net::Socket::SELECT_WRITE);
        else
            return;  // the client has gone, or refused the handshake
    }
}
