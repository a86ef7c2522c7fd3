#include "support/system_certificates.h"

#include <stdexcept>
#include <string>

// wincrypt.h before OpenSSL (whose headers undefine names that wincrypt.h defines as macros).
#include <windows.h>
#include <wincrypt.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

bool HasSystemCertificateStores()
{
    return true;
}

CertificateInSystemStore::CertificateInSystemStore(const std::string& store, const std::string& pemFile)
{
    BIO* file = BIO_new_file(pemFile.c_str(), "r");
    X509* certificate = file ? PEM_read_bio_X509(file, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(file);
    unsigned char* encoded = nullptr;
    const int size = certificate ? i2d_X509(certificate, &encoded) : 0;
    X509_free(certificate);
    if (size <= 0)
        throw std::runtime_error("no certificate in " + pemFile);

    const std::wstring name(store.begin(), store.end());  // the store names are ASCII
    HCERTSTORE opened = CertOpenSystemStoreW(0, name.c_str());
    PCCERT_CONTEXT added = nullptr;
    const BOOL ok = opened && CertAddEncodedCertificateToStore(opened, X509_ASN_ENCODING, encoded,
                                                               static_cast<DWORD>(size),
                                                               CERT_STORE_ADD_REPLACE_EXISTING, &added);
    OPENSSL_free(encoded);
    if (opened)
        CertCloseStore(opened, 0);  // the added certificate's context keeps its store alive
    if (!ok)
        throw std::runtime_error("cannot add the certificate to the system store " + store + " (error " +
                                 std::to_string(GetLastError()) + ")");
    m_added = added;
}

CertificateInSystemStore::~CertificateInSystemStore()
{
    // Also frees the context.
    CertDeleteCertificateFromStore(static_cast<PCCERT_CONTEXT>(m_added));
}
