#pragma once
// The stream-type-independent face of an open connection (plain TCP or TLS underneath).
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

#include "framework/websocket/ws_connection.h"

namespace vesk_websocket::detail {

class ConnectionCore {
 public:
  virtual ~ConnectionCore() = default;
  virtual boost::asio::awaitable<std::expected<void, WsError>> send(bool binary, std::string data) = 0;
  virtual boost::asio::awaitable<std::expected<void, WsError>> control(bool ping, std::string payload) = 0;
  virtual boost::asio::awaitable<std::expected<void, WsError>> close(CloseReason reason) = 0;
  virtual boost::asio::awaitable<std::expected<Incoming, WsError>> read() = 0;
  virtual std::optional<std::expected<Incoming, WsError>> try_read() = 0;
  virtual std::string subprotocol() const = 0;
  // Ends the connection without a Close frame; pending operations fail.
  virtual void abandon() = 0;
};

}  // namespace vesk_websocket::detail
