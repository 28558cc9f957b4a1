#include "core/speech/tls_provider.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>

#include <atomic>
#include <mutex>

namespace murmel {
namespace {
std::once_flag once;
std::atomic<bool> installed{false};
}  // namespace

void install_tls_provider() {
  std::call_once(once, [] {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    // Keeps the default provider loaded for the life of the process; a provider that some other
    // code loaded first is not an error.
    OSSL_PROVIDER_try_load(nullptr, "default", 1);
    ERR_clear_error();
    installed.store(true, std::memory_order_release);
  });
}

bool tls_provider_installed() { return installed.load(std::memory_order_acquire); }

}  // namespace murmel
