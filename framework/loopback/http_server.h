#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests. It answers requests from a script (one reply per
// request, in order; the last reply repeats) or from a handler, can stream chunked bodies and
// server-sent events with pauses, stall, or cut a body short, and records every request and every
// connection. It binds an ephemeral port, runs on a thread of its own, and stops by itself at
// destruction or when its lifetime is over.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vesk_loopback {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord {
  std::string method{};
  std::string target{};
  HeaderList headers{};  // in the order received
  std::string body{};    // de-chunked when the request was chunked
  std::size_t connection = 0;  // index of the connection it came on

  // The first header with this name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpChunk {
  std::string data{};
  std::chrono::milliseconds pause_before{0};
};

struct HttpReply {
  unsigned status = 200;
  std::string reason{};  // empty: the standard phrase (or "Status")
  HeaderList headers{};
  std::string body{};  // sent with Content-Length when `chunks` is empty
  // A chunked body: each chunk is written (and flushed) after its pause.
  std::vector<HttpChunk> chunks{};
  bool chunked = false;
  std::chrono::milliseconds delay{0};  // before the status line
  // When set, the answer waits until the test sets it (then the delay): a reply held until
  // something the test observes has happened, not for a guessed while.
  std::shared_ptr<const std::atomic<bool>> released_by{};
  // Never answer: the connection is held until the client leaves or the server stops.
  bool stall = false;
  // After the chunks, keep the body open (no last chunk) until the client leaves.
  bool hold_body_open = false;
  // After the chunks (or the first half of `body`), close the connection mid-body.
  bool cut_body = false;
  bool close_connection = false;  // "Connection: close" and close after the reply
  // When set: a body of this many bytes, `body` repeated (the last copy cut), sent with its
  // Content-Length and made as it goes, never held whole. The bytes written are counted.
  std::size_t flood_bytes = 0;
};

// A reply of server-sent events: each event's text is sent as one chunk after `pause`.
HttpReply sse_reply(const std::vector<std::string>& events, std::chrono::milliseconds pause = {});

struct HttpTls {
  std::string cert_pem{};
  std::string key_pem{};
};

struct HttpServerOptions {
  std::vector<HttpReply> replies{HttpReply{}};
  // When set, answers every request instead of `replies` (called on the server's thread).
  std::function<HttpReply(const HttpRequestRecord&)> handler{};
  std::optional<HttpTls> tls{};
  std::chrono::milliseconds lifetime{20000};
};

struct HttpConnectionRecord {
  std::size_t requests = 0;
  bool ended = false;           // the connection is over (either side closed it)
  bool client_closed = false;   // the client closed it (end of stream or reset seen)
  std::size_t flood_written = 0;  // body bytes of flood replies handed to the socket
};

class HttpServer {
 public:
  // Binds 127.0.0.1 on an ephemeral port and starts serving; stops the program when it cannot.
  explicit HttpServer(HttpServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (https:// with TLS; `host` replaces 127.0.0.1).
  std::string url(std::string_view path = "/", std::string_view host = "127.0.0.1") const;

  std::vector<HttpRequestRecord> requests() const;
  std::vector<HttpConnectionRecord> connections() const;
  // Waits at most `limit` for `done` to hold; says whether it did.
  bool wait_until(const std::function<bool(const std::vector<HttpRequestRecord>&,
                                           const std::vector<HttpConnectionRecord>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

  // Stops accepting and ends every connection. Idempotent.
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A 127.0.0.1 port that nothing listens on (bound once, then released), for refused connections.
std::uint16_t refused_port();

}  // namespace vesk_loopback
