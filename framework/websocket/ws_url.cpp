#include "framework/websocket/ws_url.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <fmt/format.h>

#include <charconv>

#include "framework/websocket/header_check.h"

namespace vesk_websocket {

std::expected<WsTarget, std::string> parse_ws_url(std::string_view url) {
  const auto bad = [&](std::string_view why) {
    return std::unexpected(fmt::format("invalid WebSocket URL `{}`; {}", url, why));
  };
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return bad("give an absolute ws:// or wss:// URL");
  const boost::urls::url_view& u = *parsed;

  WsTarget out;
  if (u.scheme_id() == boost::urls::scheme::ws) {
    out.secure = false;
  } else if (u.scheme_id() == boost::urls::scheme::wss) {
    out.secure = true;
  } else {
    return bad("the scheme must be ws or wss");
  }
  if (!u.has_authority()) return bad("the URL has no host");
  switch (u.host_type()) {
    case boost::urls::host_type::ipv4:
      out.host = u.host_ipv4_address().to_string();
      break;
    case boost::urls::host_type::ipv6:
      out.host = u.host_ipv6_address().to_string();
      break;
    case boost::urls::host_type::name:
      out.host = u.host();
      break;
    default:
      return bad("the host must be a name or an IP address");
  }
  if (out.host.empty()) return bad("the URL has no host");
  // host() undoes percent-encoding, so an escape such as %0A in the URL would arrive here as a
  // real line break.
  if (!is_valid_header_value(out.host)) return bad("the host holds a control character");

  const std::uint16_t default_port = out.secure ? 443 : 80;
  out.port = default_port;
  if (u.has_port() && !u.port().empty()) {
    const std::string_view p = u.port();
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // The value is parsed wider than 16 bits, so 65536 is refused here instead of wrapping to 0 in
    // the cast below.
    if (ec != std::errc() || end != p.data() + p.size() || value == 0 || value > 65535) {
      return bad("the port must be between 1 and 65535");
    }
    out.port = static_cast<std::uint16_t>(value);
  }

  out.target = std::string(u.encoded_path());
  if (out.target.empty()) out.target = "/";
  if (u.has_query()) out.target += "?" + std::string(u.encoded_query());

  // The encoded form keeps an IPv6 address's brackets: [::1] stays so here, while host holds ::1.
  out.host_header = std::string(u.encoded_host());
  if (out.port != default_port) out.host_header += fmt::format(":{}", out.port);
  return out;
}

}  // namespace vesk_websocket
