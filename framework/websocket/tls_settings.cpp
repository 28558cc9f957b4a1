/*
 * Builds the TLS context that all connections of one client share, stopping at the first step that
 * fails and returning its error as text.
 */
#include "framework/websocket/tls_settings.h"

#include <boost/asio/ssl/context.hpp>
#include <fmt/format.h>

namespace vesk_websocket {

std::expected<std::shared_ptr<boost::asio::ssl::context>, std::string> make_client_tls_context(
    const TlsSettings& settings) {
  namespace ssl = boost::asio::ssl;
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  boost::system::error_code ec;
  // The `tls_client` method negotiates a range of versions, so these flags are what rule out
  // everything below TLS 1.2.
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                   ec);
  if (ec) return std::unexpected(fmt::format("TLS options: {}", ec.message()));
  if (settings.system_roots) {
    ctx->set_default_verify_paths(ec);
    if (ec) return std::unexpected(fmt::format("the system CA store does not load: {}", ec.message()));
  }
  for (const auto& pem : settings.extra_roots) {
    ctx->add_certificate_authority(boost::asio::buffer(pem), ec);
    if (ec) return std::unexpected(fmt::format("a trusted root does not load: {}", ec.message()));
  }
  // Without this a client handshake would go on despite an untrusted chain. The host name is not
  // known here; each connection sets it before its handshake.
  ctx->set_verify_mode(ssl::verify_peer, ec);
  if (ec) return std::unexpected(fmt::format("TLS verification: {}", ec.message()));
  return ctx;
}

}  // namespace vesk_websocket
