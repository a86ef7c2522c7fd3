// The Windows side: the certificates of the system store "ROOT" (the machine's and the user's
// trusted roots, as the certificate manager shows them), copied into OpenSSL's store, and the
// system store "Disallowed" (the certificates Windows never trusts). Windows itself would fetch a
// missing root from Windows Update while it builds a chain; OpenSSL does not, so only the roots
// already in the store count.
#include "platform/trust_store.h"

#include <set>
#include <stdexcept>
#include <string>

// wincrypt.h before OpenSSL: OpenSSL's headers undefine the names (X509_NAME and others) that
// wincrypt.h defines as macros and OpenSSL uses as types.
#include <windows.h>
#include <wincrypt.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

std::string EncodingOf(const unsigned char* bytes, DWORD size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// One system store of the current user (which takes in the machine's store of the same name),
// open for as long as the object lives.
class SystemStore {
public:
    explicit SystemStore(const wchar_t* name) : m_store(CertOpenSystemStoreW(0, name))
    {
        if (!m_store) {
            std::string narrow;  // the names are ASCII
            for (const wchar_t* c = name; *c; ++c)
                narrow += static_cast<char>(*c);
            throw std::runtime_error("the system certificate store " + narrow + " cannot be opened");
        }
    }
    ~SystemStore() { CertCloseStore(m_store, 0); }
    SystemStore(const SystemStore&) = delete;
    SystemStore& operator=(const SystemStore&) = delete;

    // The DER bytes of every certificate in the store, read once: going through a store costs
    // more than comparing bytes.
    std::set<std::string> Encodings() const
    {
        std::set<std::string> encodings;
        // CertEnumCertificatesInStore frees the previous certificate context on each call, and the
        // last one when it returns null at the end.
        for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(m_store, nullptr); certificate;
             certificate = CertEnumCertificatesInStore(m_store, certificate))
            encodings.insert(EncodingOf(certificate->pbCertEncoded, certificate->cbCertEncoded));
        return encodings;
    }

    HCERTSTORE Handle() const { return m_store; }

private:
    HCERTSTORE m_store;
};

}  // namespace

void AddSystemTrustStore(ssl_ctx_st* context)
{
    const SystemStore roots(L"ROOT");
    // Windows Update and administrators distrust a root by adding it to "Disallowed", often
    // without taking it out of "ROOT": Windows then refuses it, and so must this program.
    const std::set<std::string> distrusted = SystemStore(L"Disallowed").Encodings();
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(roots.Handle(), nullptr); certificate;
         certificate = CertEnumCertificatesInStore(roots.Handle(), certificate)) {
        if ((certificate->dwCertEncodingType & X509_ASN_ENCODING) == 0)
            continue;
        if (distrusted.count(EncodingOf(certificate->pbCertEncoded, certificate->cbCertEncoded)))
            continue;
        const unsigned char* encoded = certificate->pbCertEncoded;
        X509* root = d2i_X509(nullptr, &encoded, static_cast<long>(certificate->cbCertEncoded));
        if (!root)
            continue;
        // A certificate that is there twice (machine and user store) is refused the second
        // time; that changes nothing.
        X509_STORE_add_cert(trusted, root);
        X509_free(root);
    }
    // The refusals and the unreadable certificates left their errors behind.
    ERR_clear_error();
}

bool IsDistrustedBySystem(const x509_st* certificate)
{
    unsigned char* encoded = nullptr;
    const int size = i2d_X509(certificate, &encoded);
    if (size <= 0) {
        ERR_clear_error();
        throw std::runtime_error("a certificate of the chain cannot be encoded");
    }
    const std::string encoding = EncodingOf(encoded, static_cast<DWORD>(size));
    OPENSSL_free(encoded);
    return SystemStore(L"Disallowed").Encodings().count(encoding) > 0;
}
