// The client side of TLS towards the relay: which versions, which suites, which certificates,
// which name.
#pragma once

#include <string>
#include <vector>

#include <Poco/Net/Context.h>
#include <Poco/Net/SecureStreamSocket.h>

#include <openssl/x509.h>

// A certificate of the relay's, for people. Every text is as the certificate holds it (the names
// in RFC 2253 form, with control and non-ASCII bytes escaped by OpenSSL; the alternative names as
// their bytes), chosen by the relay: escape it before showing it.
struct RelayCertificate {
    std::string subject;  // "CN=relay.example.com,O=Example"
    std::string issuer;
    std::vector<std::string> names;  // the subject alternative names: "DNS:relay.example.com", "IP:192.0.2.25"
    std::string validFrom;           // "2025-05-01 12:00:00 UTC"
    std::string validUntil;
};

RelayCertificate DescribeRelayCertificate(const X509* certificate);

// What a TLS session with the relay is, once its handshake is done.
struct RelayTlsSession {
    std::string version;  // "TLS 1.3"
    std::string cipher;   // OpenSSL's name of the suite: "TLS_AES_256_GCM_SHA384"
    bool hasCertificate = false;
    RelayCertificate certificate;
};

RelayTlsSession DescribeTlsSession(Poco::Net::SecureStreamSocket& socket);

// One session's TLS configuration for the relay `host` (the name as configured, or an IP
// address). One policy, whatever the OpenSSL build's defaults or configuration file say:
// - TLS 1.2 or newer, at OpenSSL's security level 2 (RSA and DH keys of at least 2048 bits,
//   elliptic curves of at least 224 bits, no SHA-1 signatures);
// - for TLS 1.2 only suites with an ephemeral elliptic-curve key exchange (forward secrecy) and
//   an AEAD cipher (AES-GCM, ChaCha20-Poly1305), none without a certificate; TLS 1.3's own
//   suites as OpenSSL offers them by default.
// So the relay's key is only ever used to sign the handshake.
//
// With `verify`, the handshake fails unless the relay's certificate chain leads to a trusted
// authority (those of the PEM text `caCertificates`, or of the system's trust store when
// `caCertificates` is empty), every certificate of it is within its validity and none of it is distrusted by the
// system (IsDistrustedBySystem), the relay's certificate allows its key to sign (when it limits
// the key's usage at all), and it names `host` among its subject alternative names: as a DNS
// name (an exact name, or a wildcard for the whole leftmost label), or as an IP address when
// `host` is one. The subject's common name does not count. A name written in its absolute form
// ("relay.example.com.") is checked, and sent for the server name indication, without its
// trailing dot. Without `verify`, any certificate is taken: the channel is encrypted, but the
// relay is not authenticated, and no trust store is loaded.
//
// Throws Poco::Exception (or std::runtime_error from the system's store) when the trust store
// cannot be loaded (`caCertificates` holds no certificate, or a block that is none) or the policy
// cannot be set; that happens here, before any handshake.
class RelayTlsContext {
public:
    RelayTlsContext(const std::string& host, const std::string& caCertificates, bool verify);

    const Poco::Net::Context::Ptr& Context() const { return m_context; }
    // The name for the server name indication: `host` without a trailing dot, or empty when it is
    // an IP address (which the extension cannot carry).
    const std::string& ServerName() const { return m_serverName; }
    bool Verifies() const { return m_verify; }

    // Why the relay's certificate was refused in the latest handshake made with this context:
    // OpenSSL's verification result as text, or the reason of this program's own checks, and
    // which certificate of the chain it concerns ("certificate has expired (certificate at depth
    // 0: CN=relay.example.com)"). Empty when no certificate has been refused.
    std::string CertificateRefusal() const;

    // The relay's certificate as the latest handshake made with this context showed it, refused
    // or not; false when no certificate has been verified with it (as without `verify`).
    bool VerifiedCertificate(RelayCertificate& certificate) const;

private:
    Poco::Net::Context::Ptr m_context;
    std::string m_serverName;
    bool m_verify;
};
