/*
 * Initialises OpenSSL with its default settings, adding readable texts for its errors.
 */
#include "platform/TlsLibrary.h"

#include <openssl/ssl.h>

namespace platform {

void TlsLibrary::start()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

} // namespace platform
