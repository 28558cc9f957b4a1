#pragma once
// A WebSocket server on 127.0.0.1 for tests. Every accepted connection runs the same script of
// frames; the server records what each connection sent it, starting with the upgrade request.
// It binds an ephemeral port, runs on a thread of its own and stops by itself after its lifetime.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace vesk_loopback {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Script steps, run in order after the upgrade.
struct WsSendText {
  std::string text;
};
struct WsSendBinary {
  std::string bytes;
};
struct WsSendPing {
  std::string payload;
};
struct WsSendPong {
  std::string payload;
};
// A Close frame with this code and reason; code 0 sends a Close frame without payload.
struct WsSendClose {
  std::uint16_t code = 1000;
  std::string reason;
};
struct WsPause {
  std::chrono::milliseconds duration;
};
// Waits until the connection has received `count` text or binary messages in all and, when
// `text` is not empty, a text message that contains it: for a peer whose number of messages
// before it is not known in advance (audio for as long as someone speaks). `text` must outlive
// the server (a literal).
struct WsAwaitMessages {
  std::size_t count;
  std::string_view text{};
};
// Ends the TCP connection without a Close frame.
struct WsDropConnection {};
// These bytes as they are, below the WebSocket layer (above TLS): a bad frame, or a Close frame
// that the server then never follows up (with `stop_reading`, the connection stays open).
struct WsSendRaw {
  std::string bytes;
};
// Reads and discards raw bytes, answering nothing, until the client ends the connection (use with
// `stop_reading`): a peer that holds the connection open after a Close frame or a bad frame.
struct WsHoldUntilDropped {};
using WsStep = std::variant<WsSendText, WsSendBinary, WsSendPing, WsSendPong, WsSendClose, WsPause, WsAwaitMessages,
                            WsDropConnection, WsSendRaw, WsHoldUntilDropped>;

// Answers the upgrade with this response instead of 101, then ends the connection.
struct WsRefusal {
  unsigned status = 500;
  std::string body{};
  HeaderList headers{};
};

struct WsTls {
  std::string cert_pem;
  std::string key_pem;
};

struct WsServerOptions {
  std::vector<WsStep> script{};
  bool echo = false;          // after the script, send every received message back as it came
  bool stop_reading = false;  // never read after the upgrade: the client's writes back up
  std::optional<WsRefusal> refusal{};
  // Answered in Sec-WebSocket-Protocol; by default the first one the client offered.
  std::optional<std::string> subprotocol{};
  HeaderList answer_headers{};  // added to the 101 answer
  std::optional<WsTls> tls{};
  std::chrono::milliseconds lifetime{20000};
};

struct WsReceived {
  enum class Kind { Text, Binary, Ping, Pong };
  Kind kind;
  std::string data;
  bool operator==(const WsReceived&) const = default;
};

struct WsUpgradeRecord {
  std::string method;
  std::string target;
  HeaderList headers;  // in the order received, names as sent
  // The first header with this name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct WsConnectionRecord {
  std::optional<WsUpgradeRecord> upgrade;  // none when the request never completed
  std::vector<WsReceived> received;        // data and control frames, in order
  std::optional<std::pair<std::uint16_t, std::string>> close;  // the client's Close frame (code 0: no payload)
  bool ended = false;                      // the connection is over

  std::size_t data_messages() const;
};

class WsServer {
 public:
  // Binds 127.0.0.1 on an ephemeral port and starts serving; stops the program when it cannot.
  explicit WsServer(WsServerOptions options);
  ~WsServer();
  WsServer(const WsServer&) = delete;
  WsServer& operator=(const WsServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "ws://127.0.0.1:<port><path>", or wss:// when the server speaks TLS.
  std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;

  // A copy of what every connection so far received, in the order they were accepted.
  std::vector<WsConnectionRecord> connections() const;
  // Waits at most `limit` for `done` to hold over the connections; says whether it did.
  bool wait_until(const std::function<bool(const std::vector<WsConnectionRecord>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

  // Stops accepting and ends every connection. Idempotent.
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace vesk_loopback
