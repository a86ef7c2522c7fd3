#include "mail/relay_tls.h"

#include <climits>
#include <ctime>
#include <exception>

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/SSLException.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/trust_store.h"

namespace {

// TLS 1.2: an ephemeral elliptic-curve key exchange, so that a key of the relay's that leaks later
// does not open recorded sessions, and an AEAD cipher; the order of the common "intermediate"
// server profiles. Plain RSA key transport, finite-field DHE and CBC suites are left out.
const char kTls12Suites[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// TLS 1.3's suites as OpenSSL offers them by default, named here so that no configuration file
// of the OpenSSL build changes them.
const char kTls13Suites[] = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";

// 112 bits of security. OpenSSL builds differ here (Debian's is at 2, OpenSSL's own default is 1,
// which takes 1024-bit RSA keys): the program says it itself.
constexpr int kSecurityLevel = 2;

void Require(int result, const char* what)
{
    if (result != 1) {
        const unsigned long error = ERR_get_error();
        ERR_clear_error();
        char text[256] = "";
        if (error)
            ERR_error_string_n(error, text, sizeof text);
        throw Poco::Net::SSLContextException(what, text);
    }
}

// Trusts the certificates of the PEM text `pem` (and only those, as nothing else is added to the
// store), every one of them or none: a block that is no certificate, or text without any, throws.
void AddCertificateAuthorities(SSL_CTX* context, const std::string& pem)
{
    const char* const what = "the built-in certificate authorities cannot be loaded";
    if (pem.size() > static_cast<std::size_t>(INT_MAX))
        throw Poco::Net::SSLContextException(what, "too large");
    BIO* const text = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!text)
        Require(0, what);
    X509_STORE* const store = SSL_CTX_get_cert_store(context);
    int added = 0;
    ERR_clear_error();
    for (;;) {
        X509* const certificate = PEM_read_bio_X509(text, nullptr, nullptr, nullptr);
        if (!certificate)
            break;
        const int result = X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        if (result != 1) {
            BIO_free(text);
            Require(result, what);
        }
        ++added;
    }
    BIO_free(text);
    // The end of the text shows as "no start line"; anything else is a block that is broken.
    const unsigned long error = ERR_peek_last_error();
    if (error == 0 || (ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE)) {
        ERR_clear_error();
        if (added == 0)
            throw Poco::Net::SSLContextException(what, "they hold no certificate");
        return;
    }
    Require(0, what);
}

// What the verification of a context's latest handshake found; owned by the SSL_CTX, so that it
// lives as long as anything can still verify with it (a socket keeps the context after the
// RelayTlsContext that made it is gone).
struct Verification {
    std::string refusal;
    X509* certificate = nullptr;  // the relay's, one reference held

    ~Verification() { X509_free(certificate); }
    void Keep(X509* shown)
    {
        if (shown && X509_up_ref(shown) == 1) {
            X509_free(certificate);
            certificate = shown;
        }
    }
};

void FreeVerification(void*, void* verification, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<Verification*>(verification);
}

int VerificationIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeVerification);
    if (index < 0)
        throw Poco::Net::SSLContextException("no room for the verification's outcome");
    return index;
}

// "CN=relay.example.com,O=Example": control and non-ASCII bytes escaped, since the relay chose them.
std::string NameText(const X509_NAME* name)
{
    BIO* text = BIO_new(BIO_s_mem());
    if (!text)
        return "?";
    X509_NAME_print_ex(text, name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(text, &data);
    std::string printed(data && size > 0 ? data : "", size > 0 ? static_cast<std::size_t>(size) : 0);
    BIO_free(text);
    return printed;
}

std::string SubjectOf(const X509* certificate)
{
    return NameText(X509_get_subject_name(certificate));
}

// "2025-05-01 12:00:00 UTC"; "?" for a time that cannot be read.
std::string TimeText(const ASN1_TIME* time)
{
    std::tm parts{};
    char text[32];
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1 ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return "?";
    return text;
}

std::string BytesOf(const ASN1_STRING* string)
{
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(string)),
                       static_cast<std::size_t>(ASN1_STRING_length(string)));
}

// The DNS names and IP addresses of the certificate's subject alternative names, as "DNS:..." and
// "IP:...", in their order; other kinds of name by their kind.
std::vector<std::string> AlternativeNamesOf(const X509* certificate)
{
    std::vector<std::string> names;
    auto* const all =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (!all)
        return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(all); ++i) {
        const GENERAL_NAME* const name = sk_GENERAL_NAME_value(all, i);
        if (name->type == GEN_DNS) {
            names.push_back("DNS:" + BytesOf(name->d.dNSName));
        } else if (name->type == GEN_IPADD) {
            const std::string bytes = BytesOf(name->d.iPAddress);
            try {
                names.push_back(
                    "IP:" + Poco::Net::IPAddress(bytes.data(), static_cast<poco_socklen_t>(bytes.size())).toString());
            } catch (const Poco::Exception&) {
                names.push_back("IP:(" + std::to_string(bytes.size()) + " bytes)");
            }
        } else if (name->type == GEN_EMAIL) {
            names.push_back("email:" + BytesOf(name->d.rfc822Name));
        } else if (name->type == GEN_URI) {
            names.push_back("URI:" + BytesOf(name->d.uniformResourceIdentifier));
        } else {
            names.push_back("(a name of another kind)");
        }
    }
    GENERAL_NAMES_free(all);
    return names;
}

// Records why the chain is refused: `reason`, and which of its certificates it concerns.
void RecordRefusal(X509_STORE_CTX* store, Verification& verification, const std::string& reason)
{
    verification.refusal = reason;
    X509* const certificate = X509_STORE_CTX_get_current_cert(store);
    if (certificate)
        verification.refusal += " (certificate at depth " + std::to_string(X509_STORE_CTX_get_error_depth(store)) +
                                ": " + SubjectOf(certificate) + ")";
}

// Fails the chain with `error` (which OpenSSL turns into the alert it sends) at `depth`.
int Refuse(X509_STORE_CTX* store, Verification& verification, int error, int depth, const std::string& reason)
{
    X509_STORE_CTX_set_error(store, error);
    X509_STORE_CTX_set_error_depth(store, depth);
    STACK_OF(X509)* const chain = X509_STORE_CTX_get0_chain(store);
    if (chain && depth < sk_X509_num(chain))
        X509_STORE_CTX_set_current_cert(store, sk_X509_value(chain, depth));
    RecordRefusal(store, verification, reason);
    return 0;
}

// OpenSSL's verification of the chain (trust, validity, the name, the security level), then what
// OpenSSL does not check: the system's distrust, and the key usage of the relay's certificate.
// OpenSSL accepts a server certificate whose key usage allows any of signing, key encipherment
// and key agreement; but every suite of this program's policy authenticates the relay by a
// signature of that key (TLS 1.3's CertificateVerify, the ECDHE parameters of TLS 1.2), so a
// certificate that limits its key to encipherment or agreement is not valid for what the key is
// used for (RFC 5280, 4.2.1.3; RFC 8446, 4.4.2.2).
int VerifyRelayChain(X509_STORE_CTX* store, void* argument)
{
    Verification& verification = *static_cast<Verification*>(argument);
    try {
        verification.refusal.clear();
        verification.Keep(X509_STORE_CTX_get0_cert(store));
        if (X509_verify_cert(store) != 1) {
            const int error = X509_STORE_CTX_get_error(store);
            RecordRefusal(store, verification,
                          error == X509_V_OK ? std::string("the chain could not be verified")
                                             : X509_verify_cert_error_string(error));
            return 0;
        }
        STACK_OF(X509)* const chain = X509_STORE_CTX_get0_chain(store);
        const int length = chain ? sk_X509_num(chain) : 0;
        if (length == 0)
            return Refuse(store, verification, X509_V_ERR_UNSPECIFIED, 0, "the chain is empty");
        for (int depth = 0; depth < length; ++depth) {
            if (IsDistrustedBySystem(sk_X509_value(chain, depth)))
                return Refuse(store, verification, X509_V_ERR_CERT_REJECTED, depth,
                              "the system distrusts this certificate");
        }
        // All bits set when the certificate does not limit its key's usage.
        if ((X509_get_key_usage(sk_X509_value(chain, 0)) & KU_DIGITAL_SIGNATURE) == 0)
            return Refuse(store, verification, X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE, 0,
                          "key usage does not include digital signature, with which the relay "
                          "signs the handshake");
        return 1;
    } catch (const std::exception& e) {
        // Nothing may unwind through OpenSSL; a check that could not be made fails the chain.
        try {
            return Refuse(store, verification, X509_V_ERR_UNSPECIFIED, 0, e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
}

// The absolute form of a name ("relay.example.com.") is the same name; RFC 6066 keeps the dot out
// of the server name indication, and certificates name hosts without it.
std::string WithoutTrailingDot(const std::string& host)
{
    if (!host.empty() && host.back() == '.')
        return host.substr(0, host.size() - 1);
    return host;
}

const char* VersionName(int version)
{
    switch (version) {
    case TLS1_3_VERSION: return "TLS 1.3";
    case TLS1_2_VERSION: return "TLS 1.2";
    case TLS1_1_VERSION: return "TLS 1.1";
    case TLS1_VERSION: return "TLS 1.0";
    }
    return "an unknown TLS version";
}

}  // namespace

RelayCertificate DescribeRelayCertificate(const X509* certificate)
{
    RelayCertificate described;
    described.subject = SubjectOf(certificate);
    described.issuer = NameText(X509_get_issuer_name(certificate));
    described.names = AlternativeNamesOf(certificate);
    described.validFrom = TimeText(X509_get0_notBefore(certificate));
    described.validUntil = TimeText(X509_get0_notAfter(certificate));
    return described;
}

RelayTlsSession DescribeTlsSession(Poco::Net::SecureStreamSocket& socket)
{
    RelayTlsSession described;
    const Poco::Net::Session::Ptr session = socket.currentSession();
    SSL_SESSION* const ssl = session ? session->sslSession() : nullptr;
    if (!ssl)
        return described;
    described.version = VersionName(SSL_SESSION_get_protocol_version(ssl));
    const SSL_CIPHER* const cipher = SSL_SESSION_get0_cipher(ssl);
    described.cipher = cipher ? SSL_CIPHER_get_name(cipher) : "?";
    if (X509* const peer = SSL_SESSION_get0_peer(ssl)) {
        described.hasCertificate = true;
        described.certificate = DescribeRelayCertificate(peer);
    }
    return described;
}

RelayTlsContext::RelayTlsContext(const std::string& host, const std::string& caCertificates, bool verify)
    : m_verify(verify)
{
    Poco::Net::Context::Params params;
    // Also what the library sets without checking; set again and checked below.
    params.cipherList = kTls12Suites;
    // OpenSSL's own order of key-exchange groups. The library's puts X448 first, the group of the
    // key share a TLS 1.3 client sends unasked; a server without X448 (many are) answers with a
    // retry, one more round trip inside the probe's bound.
    params.ecdhCurve = "X25519:P-256:X448:P-521:P-384";
    params.verificationMode = Poco::Net::Context::VERIFY_NONE;
    m_context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    m_context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // The library's own check of the name after the handshake skips loopback names and falls
    // back to the common name; OpenSSL's check during the handshake, configured below, does
    // neither.
    m_context->enableExtendedCertificateVerification(false);

    SSL_CTX* const context = m_context->sslContext();
    SSL_CTX_set_security_level(context, kSecurityLevel);
    Require(SSL_CTX_set_cipher_list(context, kTls12Suites), "the TLS 1.2 cipher suites");
    Require(SSL_CTX_set_ciphersuites(context, kTls13Suites), "the TLS 1.3 cipher suites");
    // The library asks OpenSSL to read on by itself past records that carry no data (key
    // updates, session tickets, renegotiation): a relay that sends nothing else would keep one
    // read inside OpenSSL for as long as it likes. Without it, every read returns after such a
    // record, and the connection's deadline is checked before the next.
    SSL_CTX_clear_mode(context, SSL_MODE_AUTO_RETRY);

    const std::string name = WithoutTrailingDot(host);
    Poco::Net::IPAddress address;
    const bool isAddress = Poco::Net::IPAddress::tryParse(name, address);
    if (!isAddress)
        m_serverName = name;
    if (!verify) {
        // No callback: the library's would report to its certificate handlers, which this
        // program does not use.
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        return;
    }
    // An empty name would switch OpenSSL's name check off instead of failing it.
    if (name.empty())
        throw Poco::InvalidArgumentException("the relay has no name to check its certificate against");

    if (caCertificates.empty())
        AddSystemTrustStore(context);
    else
        AddCertificateAuthorities(context, caCertificates);

    X509_VERIFY_PARAM* const checks = SSL_CTX_get0_param(context);
    X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    if (isAddress)
        Require(X509_VERIFY_PARAM_set1_ip_asc(checks, name.c_str()), "the relay's address");
    else
        Require(X509_VERIFY_PARAM_set1_host(checks, name.c_str(), name.size()), "the relay's name");

    Verification* const verification = new Verification;
    if (SSL_CTX_set_ex_data(context, VerificationIndex(), verification) != 1) {
        delete verification;
        Require(0, "the verification's outcome");
    }
    SSL_CTX_set_cert_verify_callback(context, VerifyRelayChain, verification);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
}

std::string RelayTlsContext::CertificateRefusal() const
{
    const auto* verification =
        static_cast<const Verification*>(SSL_CTX_get_ex_data(m_context->sslContext(), VerificationIndex()));
    return verification ? verification->refusal : std::string();
}

bool RelayTlsContext::VerifiedCertificate(RelayCertificate& certificate) const
{
    if (!m_verify)
        return false;
    const auto* verification =
        static_cast<const Verification*>(SSL_CTX_get_ex_data(m_context->sslContext(), VerificationIndex()));
    if (!verification || !verification->certificate)
        return false;
    certificate = DescribeRelayCertificate(verification->certificate);
    return true;
}
