#pragma once
// The one-time, process-wide TLS set-up that comes before any network client is built.
namespace murmel {

// Initialises OpenSSL (its default provider as the process-wide one) and libcurl. The first call does
// the work; later and concurrent calls return once it is done and change nothing. A provider that
// is already loaded is fine.
void install_tls_provider();

// Whether the set-up has run in this process.
bool tls_provider_installed();

}  // namespace murmel
