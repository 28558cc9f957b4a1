#pragma once
// An open WebSocket connection. Frames are read in the background as soon as the connection is
// up, so a holder can look at what has arrived without waiting (try_read) or wait for it (read).
// Ping and Pong frames are shown to the reader as well; the client answers pings by itself.
//
// Sends and reads may run at the same time from different tasks; two sends at once take turns.
// Dropping the connection ends it at once, without a Close frame; close() ends it politely.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/websocket/ws_error.h"

namespace vesk_websocket {

struct CloseReason {
  std::uint16_t code = 0;
  std::string reason;
  bool operator==(const CloseReason&) const = default;
};

struct TextMessage {
  std::string text;
};
struct BinaryMessage {
  std::string bytes;
};
struct PingMessage {
  std::string payload;
};
struct PongMessage {
  std::string payload;
};
// The peer's Close frame; no reason when the frame had no payload. Nothing comes after it.
struct CloseMessage {
  std::optional<CloseReason> reason;
};
// The connection ended without a Close frame. Nothing comes after it.
struct EndOfStream {};

using Incoming = std::variant<TextMessage, BinaryMessage, PingMessage, PongMessage, CloseMessage, EndOfStream>;

namespace detail {
class ConnectionCore;
}

class WsConnection {
 public:
  WsConnection() = default;  // no connection; every operation reports Closed
  explicit WsConnection(std::shared_ptr<detail::ConnectionCore> core);
  WsConnection(WsConnection&&) noexcept = default;
  WsConnection& operator=(WsConnection&& other) noexcept;
  WsConnection(const WsConnection&) = delete;
  WsConnection& operator=(const WsConnection&) = delete;
  ~WsConnection();

  // One frame each; the call returns once the frame is handed to the system.
  boost::asio::awaitable<std::expected<void, WsError>> send_text(std::string text);
  boost::asio::awaitable<std::expected<void, WsError>> send_binary(std::string bytes);
  boost::asio::awaitable<std::expected<void, WsError>> ping(std::string payload = {});
  boost::asio::awaitable<std::expected<void, WsError>> pong(std::string payload = {});

  // Sends a Close frame with `code` and `reason` and waits (within the close time limit) for the
  // peer's Close frame, which read() then delivers.
  boost::asio::awaitable<std::expected<void, WsError>> close(std::uint16_t code = 1000, std::string reason = {});

  // The next incoming item, waiting for it. After a CloseMessage, an EndOfStream or a read error
  // has been delivered, reads report Closed. One waiting read at a time; an aborted read takes
  // nothing from the connection.
  boost::asio::awaitable<std::expected<Incoming, WsError>> read();
  // The next incoming item if one has arrived, else nothing. Never waits.
  std::optional<std::expected<Incoming, WsError>> try_read();

  // The subprotocol the server chose (empty when it named none).
  std::string subprotocol() const;
  explicit operator bool() const { return core_ != nullptr; }

 private:
  void abandon();
  std::shared_ptr<detail::ConnectionCore> core_;
};

}  // namespace vesk_websocket
