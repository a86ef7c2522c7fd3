// A certificate put into one of the system's certificate stores for the life of a test, as an
// administrator (or Windows Update) would put it there. Only Windows has such stores; under Wine
// they are the test prefix's. One implementation file per platform.
#pragma once

#include <string>

// False where the system keeps no certificate stores that programs read (Linux): the tests that
// need one skip.
bool HasSystemCertificateStores();

class CertificateInSystemStore {
public:
    // Adds the first certificate of the PEM file `pemFile` to the current user's system store
    // `store` ("ROOT", "Disallowed"). Throws std::runtime_error when it cannot.
    CertificateInSystemStore(const std::string& store, const std::string& pemFile);
    // Takes it out again.
    ~CertificateInSystemStore();
    CertificateInSystemStore(const CertificateInSystemStore&) = delete;
    CertificateInSystemStore& operator=(const CertificateInSystemStore&) = delete;

private:
    std::string m_store;
    std::string m_encoded;  // the certificate's DER bytes
};
