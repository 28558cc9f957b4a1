#pragma once
// ws:// and wss:// URLs, taken apart for connecting.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vesk_websocket {

struct WsTarget {
  bool secure = false;      // wss://
  std::string host;         // a name, or an address without brackets, for name lookup and TLS checks
  std::uint16_t port = 0;   // the given port, else 80 or 443
  std::string target;       // path and query as written; "/" when the path is empty
  std::string host_header;  // the Host header: the host as written, with ":port" unless it is the default
};

// Fails with a text naming the URL when it is not an absolute ws:// or wss:// URL with a host.
std::expected<WsTarget, std::string> parse_ws_url(std::string_view url);

}  // namespace vesk_websocket
