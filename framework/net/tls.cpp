#include "framework/net/tls.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <mutex>

namespace vesk_net {

void install_tls_provider() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A report that OpenSSL is already initialised is not a failure; there is nothing to undo.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace vesk_net
