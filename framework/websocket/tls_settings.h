#pragma once
// What a client trusts for TLS. The peer's certificate chain and its host name are always checked;
// there is no switch to turn that off. Tests add their own CA as an extra root.
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace vesk_websocket {

struct TlsSettings {
  bool system_roots = true;               // the system's CA store (ca-certificates)
  std::vector<std::string> extra_roots;   // PEM certificates trusted besides
};

// A client TLS context for `settings` (TLS 1.2 at least, peer verification on). Fails with
// OpenSSL's text when a root does not load.
std::expected<std::shared_ptr<boost::asio::ssl::context>, std::string> make_client_tls_context(
    const TlsSettings& settings);

}  // namespace vesk_websocket
