// Starts tests/support/smtp_server.py (aiosmtpd under /usr/bin/python3) on 127.0.0.1 as a child
// process, waits with a deadline until it listens, and reads back what it received. The server
// lives as long as the object: the destructor stops exactly the process it started.
//
// The Windows test programs run under Wine and start the same Linux server: Wine runs a Unix
// program as a Unix process (smtp_server_process_windows.cpp).
#pragma once

#include <string>
#include <vector>

struct ReceivedMail {
    std::string raw;       // bytes as received after DATA, dot-stuffing removed
    std::string body;      // the body decoded by its Content-Transfer-Encoding (Python's email)
    std::string mailFrom;  // envelope sender
    std::vector<std::string> rcptTos;
    std::string login;                     // the AUTH user of the session
    std::vector<std::string> headerNames;  // in order, as Python's email parser sees them
    std::string subject;                   // decoded with Python's email.header, UTF-8
};

// TLS of the server (smtp_server.py, --tls and the options that go with it).
struct SmtpServerTls {
    enum class Mode {
        None,      // plain SMTP, AUTH offered in the clear
        StartTls,  // STARTTLS, required before anything else; AUTH only inside TLS
        Implicit,  // TLS from the first byte
    };
    enum class Certificate {
        Trusted,         // from the server's CA (CaFile), for "relay.test" and 127.0.0.1
        SelfSigned,      // for relay.test, but signed by nobody the client trusts
        WrongHost,       // from the CA, for "other.test" and 192.0.2.1
        Expired,         // from the CA, for relay.test, out of its validity
        CommonNameOnly,  // from the CA, "relay.test" as its common name only
        // As Trusted, with an RSA key instead of an elliptic-curve one:
        Rsa,                  // 2048 bits, for signing and key encipherment (the usual one)
        WeakRsa,              // 1024 bits
        RsaEnciphermentOnly,  // 2048 bits, its key usage keyEncipherment only
        RsaAgreementOnly,     // 2048 bits, its key usage keyAgreement only
    };
    enum class Version {
        Any,          // TLS 1.2 and 1.3
        AtMostTls11,  // nothing newer than TLS 1.1 (but the old ones)
        AtMostTls12,  // nothing newer than TLS 1.2
    };
    Mode mode = Mode::None;
    Certificate certificate = Certificate::Trusted;
    Version maxVersion = Version::Any;
    // The only suites the server takes below TLS 1.3, in OpenSSL's names; empty: its default.
    std::string tls12Ciphers;
    // A certificate authority of the test's own that the server's certificates come from:
    // the directory (as the server names it, a Linux path) of its ca.pem and ca.key. Empty: the
    // server makes one at start.
    std::string caDirectory;
};

class SmtpServerProcess {
public:
    // port 0 lets the server pick a free port. With refuseMessages, every message is answered
    // 554 after its data and none is kept. With tls, the server makes its certificates at start.
    // With offersPipelining, its EHLO reply offers PIPELINING. Throws std::runtime_error when the
    // server does not come up within a few seconds.
    SmtpServerProcess(const std::string& user, const std::string& password, unsigned short port = 0,
                      bool refuseMessages = false, const SmtpServerTls& tls = {}, bool offersPipelining = false);
    ~SmtpServerProcess();
    SmtpServerProcess(const SmtpServerProcess&) = delete;
    SmtpServerProcess& operator=(const SmtpServerProcess&) = delete;

    unsigned short Port() const { return m_port; }
    // As the server names it: a Linux path.
    const std::string& MailDir() const { return m_mailDir; }
    // The PEM file of the certificate authority that the server's certificates come from, for
    // this program's TLS client (a path under Wine's drive Z: on Windows). Empty without TLS.
    std::string CaFile() const;
    // The same certificate authority as PEM text, as the client's settings take it.
    std::string CaCertificates() const;

    // Every message received so far, oldest first.
    std::vector<ReceivedMail> Mails() const;
    // The lines of events.log so far, without the peer port: "connect", "auth-ok <user>",
    // "auth-fail <user>", "message N", "refused", "quit", "disconnect", "tls <version>", and
    // "sni <name>" ("sni -" without one) for each TLS handshake.
    std::vector<std::string> Events() const;

private:
    void Stop();  // ends the child and removes its directory

    // One implementation file per platform.
    // A new, empty directory for the server's files, as the server names it (a Linux path).
    static std::string MakeServerDirectory();
    // The name of one of the server's files for this program's own file functions.
    static std::string LocalPath(const std::string& serverPath);
    void StartServer(const std::vector<std::string>& args);  // throws std::runtime_error
    bool ServerHasExited();
    void StopServer();  // asks the server to end, waits (bounded), then makes sure

    std::string m_dir;
    std::string m_mailDir;
    std::string m_tlsDir;  // empty without TLS
    long long m_pid = -1;  // the child's process id; 0 where the platform gives none
    unsigned short m_port = 0;
};
