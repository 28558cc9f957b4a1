#include "core/speech/tls_provider.h"

#include <atomic>
#include <mutex>

#include "framework/net/tls.h"

namespace murmel {
namespace {
std::once_flag once;
std::atomic<bool> installed{false};
}  // namespace

void install_tls_provider() {
  std::call_once(once, [] {
    // OpenSSL's default provider and libcurl's global state, for the HTTP and WebSocket clients.
    vesk_net::install_tls_provider();
    installed.store(true, std::memory_order_release);
  });
}

bool tls_provider_installed() { return installed.load(std::memory_order_acquire); }

}  // namespace murmel
