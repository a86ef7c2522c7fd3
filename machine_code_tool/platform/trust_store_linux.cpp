#include "platform/trust_store.h"

#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>

void AddSystemTrustStore(ssl_ctx_st* context)
{
    // A location that does not exist is no failure here: the store is then only smaller.
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        ERR_clear_error();
        throw std::runtime_error("OpenSSL's default certificate locations cannot be used");
    }
}

bool IsDistrustedBySystem(const x509_st*)
{
    return false;
}
