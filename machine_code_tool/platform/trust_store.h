// The certificate authorities that this computer trusts for TLS servers, handed to OpenSSL, and
// the certificates that it has marked as never to be trusted.
#pragma once

struct ssl_ctx_st;  // OpenSSL's SSL_CTX
struct x509_st;     // OpenSSL's X509

// Adds the system's trusted root certificates to the verification store of `context`.
// - Linux: OpenSSL's default locations (the distribution's bundle and hashed directory, or the
//   ones that OpenSSL's own SSL_CERT_FILE and SSL_CERT_DIR name).
// - Windows: every certificate of the system store "ROOT" that OpenSSL can read, except those
//   that IsDistrustedBySystem names; the others are skipped.
// Throws std::runtime_error when the store cannot be opened at all. An empty store is no error:
// nothing then verifies.
void AddSystemTrustStore(ssl_ctx_st* context);

// True when the system has marked `certificate` as never to be trusted, whichever chain or bundle
// it turns up in.
// - Linux: always false. A distribution distrusts a root by leaving it out of its bundle, and
//   OpenSSL's own trust settings (a rejected purpose) are applied by OpenSSL itself.
// - Windows: the system store "Disallowed" (the "Untrusted Certificates" of the certificate
//   manager, where an administrator or Windows Update puts a distrusted certificate) holds the
//   same certificate, byte for byte.
// Throws std::runtime_error when the store cannot be opened: a check that cannot be made must not
// let the certificate pass.
bool IsDistrustedBySystem(const x509_st* certificate);
