#pragma once
// Failures of the WebSocket client. The message is the failure's own text (the system's, OpenSSL's,
// or ours); a refused upgrade also keeps the server's answer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk_websocket {

enum class WsErrorKind {
  InvalidRequest,  // the URL or a header cannot be sent; nothing went on the wire
  Timeout,         // the connection was not ready within the connect time limit
  Refused,         // the server answered the upgrade with a status other than 101
  Connect,         // name lookup, TCP, TLS or a malformed upgrade answer
  Send,            // a frame could not be written
  Read,            // the connection failed while reading
  Closed,          // the connection was already over
};

// The server's answer to an upgrade that it did not accept.
struct RefusedUpgrade {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // the bytes as received, at most the first 8 MiB

  // The body decoded as UTF-8 (invalid bytes replaced) and cut to its first `max_chars` characters.
  std::string body_text(std::size_t max_chars) const;
};

struct WsError {
  WsErrorKind kind;
  std::string message;
  std::optional<RefusedUpgrade> refused;  // set for Refused only
};

std::string to_string(const WsError& error);

}  // namespace vesk_websocket
