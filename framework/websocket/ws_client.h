#pragma once
// The WebSocket client: ws:// and wss:// (TLS with peer and host-name verification), an optional
// subprotocol, extra upgrade headers, and the server's answer kept when it refuses the upgrade
// (its body cut at 8 MiB). An answer naming a subprotocol that was not offered, or any extension,
// fails the upgrade.
//
// Operations run on the caller's executor (an engine-runtime task): each connection keeps its
// own strand on it, so its frames may be sent and read from different tasks.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/websocket/tls_settings.h"
#include "framework/websocket/ws_connection.h"
#include "framework/websocket/ws_error.h"

namespace vesk_websocket {

struct Header {
  std::string name;
  std::string value;
};

struct ConnectRequest {
  std::string url;                        // ws://… or wss://…
  std::optional<std::string> subprotocol; // sent as Sec-WebSocket-Protocol
  std::vector<Header> headers;            // sent in this order; checked before anything is sent
};

struct ClientOptions {
  TlsSettings tls;
  // How long close() waits for the peer's Close frame, and how long a connection whose Close
  // frames are exchanged (or whose peer broke the protocol) waits in the background for the peer
  // to end TCP before it is dropped. read() reports the Close frame or the error at once.
  std::chrono::milliseconds close_limit{5000};
};

class WsClient {
 public:
  // Fails with OpenSSL's text when the trusted roots do not load.
  static std::expected<WsClient, std::string> create(ClientOptions options = {});

  // Opens the connection: name lookup, TCP, TLS for wss://, the HTTP upgrade. All of it must be
  // done within `limit`, measured from the call; otherwise Timeout. A bad URL or header fails
  // with InvalidRequest before anything is sent.
  boost::asio::awaitable<std::expected<WsConnection, WsError>> connect(ConnectRequest request,
                                                                      std::chrono::nanoseconds limit) const;

 private:
  struct Shared;
  explicit WsClient(std::shared_ptr<const Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<const Shared> shared_;
};

}  // namespace vesk_websocket
