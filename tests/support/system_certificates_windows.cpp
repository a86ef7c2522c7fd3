#include "support/system_certificates.h"

#include <cstring>
#include <stdexcept>

// wincrypt.h before OpenSSL (whose headers undefine names that wincrypt.h defines as macros).
#include <windows.h>
#include <wincrypt.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

HCERTSTORE OpenStore(const std::string& store)
{
    const std::wstring name(store.begin(), store.end());  // the store names are ASCII
    HCERTSTORE opened = CertOpenSystemStoreW(0, name.c_str());
    if (!opened)
        throw std::runtime_error("cannot open the system store " + store);
    return opened;
}

}  // namespace

bool HasSystemCertificateStores()
{
    return true;
}

CertificateInSystemStore::CertificateInSystemStore(const std::string& store, const std::string& pemFile)
    : m_store(store)
{
    BIO* file = BIO_new_file(pemFile.c_str(), "r");
    X509* certificate = file ? PEM_read_bio_X509(file, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(file);
    unsigned char* encoded = nullptr;
    const int size = certificate ? i2d_X509(certificate, &encoded) : 0;
    X509_free(certificate);
    if (size <= 0)
        throw std::runtime_error("no certificate in " + pemFile);
    m_encoded.assign(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    OPENSSL_free(encoded);

    HCERTSTORE opened = OpenStore(store);
    const BOOL added = CertAddEncodedCertificateToStore(
        opened, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(m_encoded.data()),
        static_cast<DWORD>(m_encoded.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    const DWORD error = GetLastError();
    // Closing writes the store out (Wine keeps a registry store's changes until then), so that the
    // store the code under test opens sees the certificate.
    CertCloseStore(opened, 0);
    if (!added)
        throw std::runtime_error("cannot add the certificate to the system store " + store + " (error " +
                                 std::to_string(error) + ")");
}

CertificateInSystemStore::~CertificateInSystemStore()
{
    try {
        HCERTSTORE opened = OpenStore(m_store);
        for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(opened, nullptr); certificate;
             certificate = CertEnumCertificatesInStore(opened, certificate)) {
            if (certificate->cbCertEncoded == m_encoded.size() &&
                std::memcmp(certificate->pbCertEncoded, m_encoded.data(), m_encoded.size()) == 0) {
                // Frees the context, which ends the enumeration.
                CertDeleteCertificateFromStore(certificate);
                break;
            }
        }
        CertCloseStore(opened, 0);
    } catch (...) {
    }
}
