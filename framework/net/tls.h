#pragma once
// The process-wide TLS set-up that every network client needs before it is built.
namespace vesk_net {

// Initialises OpenSSL's default provider and libcurl's global state, exactly once per process.
// Later and concurrent calls wait for the first and then do nothing.
void install_tls_provider();

}  // namespace vesk_net
