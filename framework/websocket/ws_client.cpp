#include "framework/websocket/ws_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fmt/format.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/base/saturating.h"
#include "framework/base/utf8.h"
#include "framework/runtime/continuation.h"
#include "framework/runtime/notify.h"
#include "framework/websocket/connection_core.h"
#include "framework/websocket/header_check.h"
#include "framework/websocket/ws_url.h"

namespace vesk_websocket {

struct WsClient::Shared {
  ClientOptions options;
  std::shared_ptr<boost::asio::ssl::context> tls;
};

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
// For the frames of an open connection: a write the kernel takes at once, or a read whose bytes
// are already there, resumes its coroutine on the same worker instead of handing it to another.
constexpr auto resume_tuple = vesk_runtime::as_continuation(use_tuple);

// Past this many unread items the background reader stops reading (the peer then waits), and
// Ping/Pong notices are no longer queued (the pings are still answered).
constexpr std::size_t MAX_QUEUED = 16;
constexpr std::size_t MAX_QUEUED_CONTROL = 64;

WsError error(WsErrorKind kind, std::string message) { return WsError{kind, std::move(message), std::nullopt}; }
WsError closed_error() { return error(WsErrorKind::Closed, "the connection is closed"); }

// A wake-up for coroutines of one strand: notify() wakes every waiter, which then re-checks its
// condition. The timer never expires by itself; cancel() leaves its expiry alone.
class Wakeup {
 public:
  explicit Wakeup(const Strand& strand) : timer_(strand, asio::steady_timer::time_point::max()) {}
  void notify() { timer_.cancel(); }
  // Throws operation_aborted when the waiting task was cancelled, like every other wait.
  asio::awaitable<void> wait() {
    co_await timer_.async_wait(use_tuple);
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
      throw boost::system::system_error(asio::error::operation_aborted);
    }
  }

 private:
  asio::steady_timer timer_;
};

// Runs `work` on the connection's strand and waits for its result from the calling task, which may
// run on another strand. The caller's abort is not passed into the work through co_spawn's
// cancellation (Asio 1.26 frees that signal while its handler may still emit into it, fixed only
// in 1.28.2): the caller's own wait ends at once, and `on_abort`, posted to the strand, lets the
// work give up at its next wait.
template <class T>
asio::awaitable<T> run_on_strand(const Strand& strand, asio::awaitable<T> work, std::function<void()> on_abort) {
  struct Outcome {
    std::mutex mutex;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    vesk_runtime::Notify finished;
  };
  auto outcome = std::make_shared<Outcome>();
  // A plain completion handler has no cancellation slot, so co_spawn installs no cancellation
  // handler at all.
  asio::co_spawn(strand, std::move(work), [outcome](std::exception_ptr error, T value) {
    {
      std::lock_guard lock(outcome->mutex);
      outcome->done = true;
      if (error) {
        outcome->error = error;
      } else {
        outcome->value.emplace(std::move(value));
      }
    }
    outcome->finished.notify();
  });
  for (;;) {
    {
      std::lock_guard lock(outcome->mutex);
      if (outcome->done) {
        if (outcome->error) std::rethrow_exception(outcome->error);
        T value = std::move(*outcome->value);
        co_return value;
      }
    }
    bool aborted = false;
    try {
      co_await outcome->finished.wait();
    } catch (const boost::system::system_error&) {
      aborted = true;
    }
    if (aborted) {
      asio::post(strand, std::move(on_abort));
      throw boost::system::system_error(asio::error::operation_aborted);
    }
  }
}

// What a connection's strand is made on: the caller's executor without the caller's own strand
// (an engine-runtime task runs on one). A strand nested in the caller's would make the connection's
// work wait for the connecting task, and every wake-up that crosses between the two would queue
// behind that task's strand and be handed to another worker when it lets go.
asio::any_io_executor beside_strand(const asio::any_io_executor& caller) {
  if (const auto* task = caller.target<asio::strand<asio::io_context::executor_type>>()) {
    return task->get_inner_executor();
  }
  return caller;
}

// Strand only: set when the caller of an operation gave up on it.
using GaveUp = std::shared_ptr<bool>;

bool is_terminal(const std::expected<Incoming, WsError>& item) {
  return !item || std::holds_alternative<CloseMessage>(*item) || std::holds_alternative<EndOfStream>(*item);
}

// The subprotocols the upgrade request offers: the request's own and those of a
// Sec-WebSocket-Protocol header among its extra headers (a comma-separated list).
std::vector<std::string> offered_subprotocols(const ConnectRequest& request) {
  std::vector<std::string> offered;
  const auto add_list = [&](std::string_view list) {
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string_view item = list.substr(0, comma);
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
      while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
      if (!item.empty()) offered.emplace_back(item);
    }
  };
  if (request.subprotocol) add_list(*request.subprotocol);
  for (const auto& h : request.headers) {
    if (beast::iequals(h.name, "sec-websocket-protocol")) add_list(h.value);
  }
  return offered;
}

bool is_ip_address(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

// The end of a closing handshake: once the Close frames are exchanged (or the peer broke the
// protocol and our Close 1002 went out), Beast waits for the peer to end TCP (and, over TLS, to
// answer close_notify) before the read or close that met it completes. Beast bounds that wait only
// for a close we started; a peer that sends its Close frame, or a bad frame, and then keeps the
// socket open would hold the reader and every writer for as long as it likes. So the wait runs in
// the background instead, bounded by the close limit, and the operation completes at once with
// what was read (the Close frame, or the protocol error); the socket is dropped when the peer has
// ended TCP or the limit has passed.
class ClosingOwner {
 public:
  virtual ~ClosingOwner() = default;
  // Starts the close-limit timer (once) and gives what keeps the stream alive meanwhile.
  virtual std::shared_ptr<void> closing_started() = 0;
  virtual void closing_finished() = 0;
};

// Rides in the rate-policy slot of the TCP stream, which makes the teardown overloads below the
// ones Beast finds for our streams. Throughput is not limited.
class ClosingBound {
  friend class beast::rate_policy_access;

 public:
  ClosingOwner* owner = nullptr;  // the connection that holds the stream
  bool in_background = false;

 private:
  static constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
  std::size_t available_read_bytes() const noexcept { return all; }
  std::size_t available_write_bytes() const noexcept { return all; }
  void transfer_read_bytes(std::size_t) const noexcept {}
  void transfer_write_bytes(std::size_t) const noexcept {}
  void on_timer() const noexcept {}
};

using TcpStream = beast::basic_stream<tcp, asio::any_io_executor, ClosingBound>;

template <class Stream, class Handler>
void teardown_in_background(beast::role_type role, Stream& stream, ClosingBound& bound, Handler&& handler) {
  if (bound.in_background || bound.owner == nullptr) {
    // The TCP step of a TLS teardown that already runs in the background.
    boost::beast::async_teardown(role, stream, std::forward<Handler>(handler));
    return;
  }
  bound.in_background = true;
  ClosingOwner* owner = bound.owner;
  std::shared_ptr<void> keep = owner->closing_started();
  boost::beast::async_teardown(role, stream,
                               [owner, keep = std::move(keep)](beast::error_code) { owner->closing_finished(); });
  asio::post(stream.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code{}));
}

// Found by argument-dependent lookup from Beast's read and close operations.
template <class Handler>
void async_teardown(beast::role_type role, TcpStream& stream, Handler&& handler) {
  teardown_in_background(role, stream, stream.rate_policy(), std::forward<Handler>(handler));
}
template <class Handler>
void async_teardown(beast::role_type role, beast::ssl_stream<TcpStream>& stream, Handler&& handler) {
  teardown_in_background(role, stream, beast::get_lowest_layer(stream).rate_policy(), std::forward<Handler>(handler));
}

// The layer under the WebSocket stream. While it records, it keeps a copy of what is read (up to a
// cap): Beast reads the upgrade answer with a body limit of its own and, past it, gives only
// "body limit exceeded". The copy lets the answer's status and headers be read again.
template <class Next>
class Recorder {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  template <class... Args>
  explicit Recorder(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }

  void start_recording(std::size_t cap) {
    recording_ = true;
    cap_ = cap;
    overflowed_ = false;
    recorded_.clear();
  }
  // What was read since start_recording; `overflowed` when more came than the cap kept.
  std::string stop_recording(bool& overflowed) {
    recording_ = false;
    overflowed = overflowed_;
    return std::exchange(recorded_, {});
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return next_.async_write_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& into) {
          if (!recording_) {
            next_.async_read_some(into, std::move(handler));
            return;
          }
          next_.async_read_some(into, [this, into, h = std::move(handler)](beast::error_code ec, std::size_t n) mutable {
            record(into, n);
            std::move(h)(ec, n);
          });
        },
        token, buffers);
  }

 private:
  template <class Buffers>
  void record(const Buffers& buffers, std::size_t n) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers) && n > 0; ++it) {
      const asio::const_buffer piece(*it);
      const std::size_t take = std::min(n, piece.size());
      const std::size_t keep = std::min(take, cap_ - std::min(cap_, recorded_.size()));
      recorded_.append(static_cast<const char*>(piece.data()), keep);
      overflowed_ = overflowed_ || keep < take;
      n -= take;
    }
  }

  Next next_;
  bool recording_ = false;
  bool overflowed_ = false;
  std::size_t cap_ = 0;
  std::string recorded_;
};

template <class Next, class Handler>
void async_teardown(beast::role_type role, Recorder<Next>& stream, Handler&& handler) {
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

template <bool Secure>
using WsStream = std::conditional_t<Secure, websocket::stream<Recorder<beast::ssl_stream<TcpStream>>>,
                                    websocket::stream<Recorder<TcpStream>>>;

// The most of a refused upgrade's body that is kept (Beast's own limit for the answer's body).
constexpr std::size_t MAX_REFUSED_BODY = 8 * 1024 * 1024;
// What is recorded of an upgrade answer: the body limit and room for the head.
constexpr std::size_t MAX_RECORDED_ANSWER = MAX_REFUSED_BODY + 64 * 1024;

// Reads a refused upgrade's answer again, keeping the body's first MAX_REFUSED_BODY bytes.
struct RefusalReader {
  http::response_parser<http::buffer_body> parser;
  std::string piece = std::string(64 * 1024, '\0');
  std::string body;
  bool offered = false;

  RefusalReader() { parser.body_limit(boost::none); }

  bool complete() const { return parser.is_done() || body.size() >= MAX_REFUSED_BODY; }

  // Lets the parser write the next piece of the body.
  void offer() {
    parser.get().body().data = piece.data();
    parser.get().body().size = piece.size();
    offered = true;
  }
  // Keeps what the parser wrote into the offered piece.
  void take() {
    if (!offered) return;
    offered = false;
    const std::size_t filled = piece.size() - parser.get().body().size;
    const std::size_t room = MAX_REFUSED_BODY - std::min(MAX_REFUSED_BODY, body.size());
    body.append(piece.data(), std::min(filled, room));
    parser.get().body().data = nullptr;
    parser.get().body().size = 0;
  }

  // Parses what `buffer` holds, consuming it.
  void feed(beast::flat_buffer& buffer) {
    while (buffer.size() > 0 && !complete()) {
      if (parser.is_header_done()) offer();
      beast::error_code ec;
      const std::size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      take();
      if (ec == http::error::need_buffer) continue;
      if (ec || used == 0) break;
    }
  }

  RefusedUpgrade answer() {
    RefusedUpgrade refused;
    const auto& head = parser.get();
    refused.status = static_cast<std::uint16_t>(head.result_int());
    for (const auto& field : head) {
      refused.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    refused.body = std::move(body);
    return refused;
  }
};

template <bool Secure>
class Core final : public detail::ConnectionCore,
                   public ClosingOwner,
                   public std::enable_shared_from_this<Core<Secure>> {
 public:
  Core(Strand strand, std::shared_ptr<asio::ssl::context> tls)
      : strand_(strand),
        tls_(std::move(tls)),
        ws_(make_stream(strand, *tls_)),
        room_(strand),
        write_idle_(strand),
        resolver_(strand),
        deadline_(strand),
        closing_timer_(strand) {
    beast::get_lowest_layer(ws_).rate_policy().owner = this;
  }

  // Runs on the strand. Everything up to the finished upgrade; the reader starts afterwards.
  static asio::awaitable<std::expected<void, WsError>> open(std::shared_ptr<Core> self, WsTarget target,
                                                            ConnectRequest request,
                                                            std::chrono::steady_clock::time_point deadline,
                                                            std::chrono::nanoseconds limit,
                                                            std::chrono::milliseconds close_limit) {
    self->arm_deadline(deadline);
    auto result = co_await self->open_steps(target, request);
    self->connect_done_ = true;
    self->deadline_.cancel();
    if (self->connect_timed_out_) {
      co_return std::unexpected(error(
          WsErrorKind::Timeout,
          fmt::format("not connected within {} ms",
                      std::chrono::duration_cast<std::chrono::milliseconds>(limit).count())));
    }
    if (!result) co_return result;
    // The caller gave up while the upgrade finished: nobody will own this connection.
    if (self->abandoned_) co_return std::unexpected(closed_error());
    self->close_limit_ = close_limit;
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = close_limit;  // bounds a close we start until the peer's Close
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    self->ws_.set_option(timeouts);
    asio::co_spawn(self->strand_, read_loop(self), asio::detached);
    co_return result;
  }

  void arm_deadline(std::chrono::steady_clock::time_point at) {
    deadline_.expires_at(at);
    deadline_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
      if (ec || self->connect_done_) return;
      self->connect_timed_out_ = true;
      self->resolver_.cancel();
      beast::get_lowest_layer(self->ws_).close();
    });
  }

  // Arguments of coroutine calls inside co_await are named locals throughout: g++ 12 may destroy a
  // temporary there twice.
  asio::awaitable<std::expected<void, WsError>> send(bool binary, std::string data) override {
    auto self = this->shared_from_this();
    auto gave_up = std::make_shared<bool>(false);
    auto work = send_on_strand(self, gave_up, binary, std::move(data));
    auto on_abort = give_up(gave_up);
    auto sent = co_await run_on_strand(strand_, std::move(work), std::move(on_abort));
    co_return sent;
  }

  asio::awaitable<std::expected<void, WsError>> control(bool ping, std::string payload) override {
    if (payload.size() > websocket::ping_data::static_capacity) {
      co_return std::unexpected(error(WsErrorKind::InvalidRequest,
                                      fmt::format("a {} payload of {} bytes is too long; send at most 125 bytes",
                                                  ping ? "ping" : "pong", payload.size())));
    }
    auto self = this->shared_from_this();
    auto gave_up = std::make_shared<bool>(false);
    auto work = control_on_strand(self, gave_up, ping, std::move(payload));
    auto on_abort = give_up(gave_up);
    auto sent = co_await run_on_strand(strand_, std::move(work), std::move(on_abort));
    co_return sent;
  }

  asio::awaitable<std::expected<void, WsError>> close(CloseReason reason) override {
    auto self = this->shared_from_this();
    auto gave_up = std::make_shared<bool>(false);
    auto work = close_on_strand(self, gave_up, std::move(reason));
    auto on_abort = give_up(gave_up);
    auto closed = co_await run_on_strand(strand_, std::move(work), std::move(on_abort));
    co_return closed;
  }

  // Takes from the inbox directly (it has its own lock), so an aborted read takes nothing.
  asio::awaitable<std::expected<Incoming, WsError>> read() override {
    for (;;) {
      auto item = try_read();
      if (item) co_return std::move(*item);
      co_await arrived_.wait();
    }
  }

  // Strand only. Ends a connect that the caller gave up on: the open steps fail at their next
  // wait and the reader is never started.
  void abandon_on_strand() {
    abandoned_ = true;
    resolver_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
    closing_timer_.cancel();
    room_.notify();
    write_idle_.notify();
  }

  // Strand only (Beast's operations and the control callback run there).
  std::shared_ptr<void> closing_started() override {
    if (!closing_armed_) {
      closing_armed_ = true;
      closing_timer_.expires_after(close_limit_);
      closing_timer_.async_wait([self = this->shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->drop_socket();
      });
    }
    return this->shared_from_this();
  }
  void closing_finished() override {
    closing_timer_.cancel();
    drop_socket();
  }

  std::optional<std::expected<Incoming, WsError>> try_read() override {
    std::optional<std::expected<Incoming, WsError>> item;
    bool was_full = false;
    {
      std::lock_guard lock(mutex_);
      if (inbox_.empty()) {
        if (terminal_delivered_) return std::unexpected(closed_error());
        return std::nullopt;
      }
      // The background reader waits for room only while the inbox holds MAX_QUEUED items or more,
      // and nothing is queued while it waits: only a take from that full an inbox can be the one it
      // waits for.
      was_full = inbox_.size() >= MAX_QUEUED;
      item = std::move(inbox_.front());
      inbox_.pop_front();
      if (is_terminal(*item)) terminal_delivered_ = true;
    }
    if (was_full) asio::post(strand_, [self = this->shared_from_this()] { self->room_.notify(); });
    return item;
  }

  std::string subprotocol() const override { return subprotocol_; }

  void abandon() override {
    asio::post(strand_, [self = this->shared_from_this()] { self->abandon_on_strand(); });
  }

 private:
  // What an aborted caller posts to the strand: its operation stops waiting for its turn.
  std::function<void()> give_up(GaveUp gave_up) {
    return [self = this->shared_from_this(), gave_up] {
      *gave_up = true;
      self->write_idle_.notify();
    };
  }

  void drop_socket() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
  }

  static WsStream<Secure> make_stream(const Strand& strand, asio::ssl::context& tls) {
    if constexpr (Secure) {
      return WsStream<Secure>(strand, tls);
    } else {
      (void)tls;
      return WsStream<Secure>(strand);
    }
  }

  asio::awaitable<std::expected<void, WsError>> open_steps(const WsTarget& target, const ConnectRequest& request) {
    auto [rec, endpoints] = co_await resolver_.async_resolve(target.host, std::to_string(target.port), use_tuple);
    if (rec) co_return std::unexpected(error(WsErrorKind::Connect, rec.message()));
    auto [cec, endpoint] = co_await beast::get_lowest_layer(ws_).async_connect(endpoints, use_tuple);
    if (cec) co_return std::unexpected(error(WsErrorKind::Connect, cec.message()));
    // Audio frames are small and go out one by one: don't let them wait for the peer's ACKs.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);

    if constexpr (Secure) {
      SSL* ssl = ws_.next_layer().next_layer().native_handle();
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      bool named;
      if (is_ip_address(target.host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, target.host.c_str()) == 1;
      } else {
        named = X509_VERIFY_PARAM_set1_host(param, target.host.c_str(), target.host.size()) == 1 &&
                SSL_set_tlsext_host_name(ssl, target.host.c_str()) == 1;
      }
      if (!named) {
        co_return std::unexpected(
            error(WsErrorKind::Connect, fmt::format("cannot check the certificate for host `{}`", target.host)));
      }
      auto [hec] = co_await ws_.next_layer().next_layer().async_handshake(asio::ssl::stream_base::client, use_tuple);
      if (hec) {
        std::string text = hec.message();
        const long verify = SSL_get_verify_result(ssl);
        if (verify != X509_V_OK) text += fmt::format(": {}", X509_verify_cert_error_string(verify));
        co_return std::unexpected(error(WsErrorKind::Connect, std::move(text)));
      }
    }

    ws_.set_option(websocket::stream_base::decorator(
        [subprotocol = request.subprotocol, headers = request.headers](websocket::request_type& req) {
          if (subprotocol) req.set(http::field::sec_websocket_protocol, *subprotocol);
          for (const auto& h : headers) req.set(h.name, h.value);
        }));
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = websocket::stream_base::none();  // the connect deadline covers it
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.auto_fragment(false);  // one message, one frame
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      // Runs inside the background read, on the strand.
      if (kind == websocket::frame_type::close) {
        // The peer's Close: the limit covers our answering Close frame as well.
        peer_closed_ = true;
        (void)closing_started();
        return;
      }
      {
        std::lock_guard lock(mutex_);
        if (inbox_.size() >= MAX_QUEUED_CONTROL) return;
        if (kind == websocket::frame_type::ping) {
          inbox_.emplace_back(PingMessage{std::string(payload)});
        } else {
          inbox_.emplace_back(PongMessage{std::string(payload)});
        }
      }
      arrived_.notify();
    });

    websocket::response_type response;
    ws_.next_layer().start_recording(MAX_RECORDED_ANSWER);
    auto [wec] = co_await ws_.async_handshake(response, target.host_header, target.target, use_tuple);
    bool overflowed = false;
    std::string recorded = ws_.next_layer().stop_recording(overflowed);
    std::optional<RefusedUpgrade> refused;
    if (wec == websocket::error::upgrade_declined) {
      refused.emplace();
      refused->status = static_cast<std::uint16_t>(response.result_int());
      for (const auto& field : response) {
        refused->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      refused->body = std::move(response.body());
    } else if (wec == http::error::body_limit) {
      // A refusal with a body past Beast's limit: read the answer again, keeping its status and
      // headers and the body's first MAX_REFUSED_BODY bytes.
      refused = co_await reread_refusal(std::move(recorded), overflowed);
    }
    if (refused) {
      WsError e = error(WsErrorKind::Refused, fmt::format("the server refused the upgrade with HTTP {}", refused->status));
      e.refused = std::move(refused);
      co_return std::unexpected(std::move(e));
    }
    if (wec) co_return std::unexpected(error(WsErrorKind::Connect, wec.message()));
    // A client fails the connection when the answer names a subprotocol or an extension it did
    // not ask for (RFC 6455, 4.1): frames of an unknown protocol or encoding would be misread.
    if (auto it = response.find(http::field::sec_websocket_protocol); it != response.end()) {
      std::string chosen(it->value());
      const auto offered = offered_subprotocols(request);
      if (std::find(offered.begin(), offered.end(), chosen) == offered.end()) {
        co_return std::unexpected(error(
            WsErrorKind::Connect, fmt::format("the server chose the subprotocol `{}`, which was not offered", chosen)));
      }
      subprotocol_ = std::move(chosen);
    }
    if (auto it = response.find(http::field::sec_websocket_extensions); it != response.end()) {
      co_return std::unexpected(error(WsErrorKind::Connect,
                                      fmt::format("the server answered with the extension `{}`, which was not offered",
                                                  std::string_view(it->value()))));
    }
    co_return std::expected<void, WsError>{};
  }

  // The answer from the bytes recorded while Beast read it, then, when the recording is whole,
  // from the connection until the body has MAX_REFUSED_BODY bytes or ends. Nothing when the
  // recorded head does not parse.
  asio::awaitable<std::optional<RefusedUpgrade>> reread_refusal(std::string recorded, bool overflowed) {
    auto reader = std::make_unique<RefusalReader>();
    beast::flat_buffer buffer;
    buffer.commit(asio::buffer_copy(buffer.prepare(recorded.size()), asio::buffer(recorded)));
    recorded.clear();
    reader->feed(buffer);
    if (!reader->parser.is_header_done()) co_return std::nullopt;
    // Then the connection, as far as the kept body needs.
    while (!overflowed && !reader->complete()) {
      reader->offer();
      auto [ec, n] = co_await http::async_read(ws_.next_layer(), buffer, reader->parser, use_tuple);
      reader->take();
      if (ec && ec != http::error::need_buffer) break;
    }
    co_return reader->answer();
  }

  void push(std::expected<Incoming, WsError> item) {
    {
      std::lock_guard lock(mutex_);
      inbox_.push_back(std::move(item));
    }
    arrived_.notify();
  }

  static asio::awaitable<void> read_loop(std::shared_ptr<Core> self) {
    for (;;) {
      for (;;) {
        {
          std::lock_guard lock(self->mutex_);
          if (self->inbox_.size() < MAX_QUEUED || self->abandoned_) break;
        }
        co_await self->room_.wait();
      }
      beast::flat_buffer buffer;
      auto [ec, n] = co_await self->ws_.async_read(buffer, resume_tuple);
      if (ec == asio::error::operation_aborted && self->closing_) {
        // Our own close() took the peer's Close frame; the read gives way to it. Report that
        // frame once the closing handshake is over.
        while (!self->close_finished_) co_await self->write_idle_.wait();
      }
      if (ec) {
        // peer_closed_: the peer's Close frame was read, and the limit dropped the connection while
        // our answer was still going out.
        if (ec == websocket::error::closed || (self->closing_ && self->close_succeeded_) || self->peer_closed_) {
          const auto& cr = self->ws_.reason();
          CloseMessage close;
          if (cr.code != websocket::close_code::none) {
            close.reason = CloseReason{static_cast<std::uint16_t>(cr.code), std::string(cr.reason.c_str())};
          }
          self->push(close);
        } else if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated ||
                   ec == http::error::end_of_stream) {
          self->push(EndOfStream{});
        } else {
          self->push(std::unexpected(error(WsErrorKind::Read, ec.message())));
        }
        co_return;
      }
      std::string data = beast::buffers_to_string(buffer.data());
      if (self->ws_.got_text()) {
        self->push(TextMessage{std::move(data)});
      } else {
        self->push(BinaryMessage{std::move(data)});
      }
    }
  }

  // Writers take turns: Beast allows one write at a time. A write that has begun runs to its end
  // (a frame cut in the middle would break the stream); one whose caller gave up while it waited
  // for its turn is not sent.
  asio::awaitable<std::expected<void, WsError>> acquire_writer(const GaveUp& gave_up) {
    while (writing_ && !abandoned_ && !*gave_up) co_await write_idle_.wait();
    if (*gave_up) co_return std::unexpected(error(WsErrorKind::Send, "the operation was cancelled"));
    if (abandoned_ || write_broken_) co_return std::unexpected(closed_error());
    writing_ = true;
    co_return std::expected<void, WsError>{};
  }
  void release_writer() {
    writing_ = false;
    write_idle_.notify();
  }
  WsError write_failure(const boost::system::error_code& ec) {
    write_broken_ = true;
    if (ec == websocket::error::closed) return closed_error();
    return error(WsErrorKind::Send, ec.message());
  }

  static asio::awaitable<std::expected<void, WsError>> send_on_strand(std::shared_ptr<Core> self, GaveUp gave_up,
                                                                      bool binary, std::string data) {
    auto turn = co_await self->acquire_writer(gave_up);
    if (!turn) co_return turn;
    self->ws_.binary(binary);
    auto [ec, n] = co_await self->ws_.async_write(asio::buffer(data), resume_tuple);
    self->release_writer();
    // Beast answers a write with operation_aborted when the stream has failed by the time the
    // write's completion runs, even when every byte was already handed to the socket: a peer that
    // reads the frame and hangs up at once makes the reader meet the end first about as often as
    // not. The frame went out whole, so the send succeeded; the end is the reader's to report.
    // (An empty payload gives no such proof and keeps the failure.)
    if (ec == asio::error::operation_aborted && !data.empty() && n == data.size()) ec = {};
    if (ec) co_return std::unexpected(self->write_failure(ec));
    co_return std::expected<void, WsError>{};
  }

  static asio::awaitable<std::expected<void, WsError>> control_on_strand(std::shared_ptr<Core> self, GaveUp gave_up,
                                                                         bool ping, std::string payload) {
    auto turn = co_await self->acquire_writer(gave_up);
    if (!turn) co_return turn;
    const websocket::ping_data data(payload.data(), payload.size());
    boost::system::error_code ec;
    if (ping) {
      std::tie(ec) = co_await self->ws_.async_ping(data, resume_tuple);
    } else {
      std::tie(ec) = co_await self->ws_.async_pong(data, resume_tuple);
    }
    self->release_writer();
    if (ec) co_return std::unexpected(self->write_failure(ec));
    co_return std::expected<void, WsError>{};
  }

  static asio::awaitable<std::expected<void, WsError>> close_on_strand(std::shared_ptr<Core> self, GaveUp gave_up,
                                                                       CloseReason reason) {
    auto turn = co_await self->acquire_writer(gave_up);
    if (!turn) co_return turn;
    websocket::close_reason cr;
    if (reason.code != 0) {
      // A Close frame carries at most 123 bytes of reason.
      cr = websocket::close_reason(static_cast<websocket::close_code>(reason.code),
                                   vesk::truncate_utf8_bytes(reason.reason, websocket::reason_string::static_capacity));
    }
    self->closing_ = true;
    auto [ec] = co_await self->ws_.async_close(cr, use_tuple);
    self->close_finished_ = true;
    self->close_succeeded_ = !ec || ec == websocket::error::closed;
    self->release_writer();
    self->write_broken_ = true;  // nothing may follow a Close frame
    if (ec && ec != websocket::error::closed) co_return std::unexpected(error(WsErrorKind::Send, ec.message()));
    co_return std::expected<void, WsError>{};
  }

  Strand strand_;
  std::shared_ptr<asio::ssl::context> tls_;
  WsStream<Secure> ws_;
  vesk_runtime::Notify arrived_;  // an item was queued (any thread may read)
  Wakeup room_;        // an item was taken, or the connection was abandoned
  Wakeup write_idle_;  // a writer finished
  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  asio::steady_timer closing_timer_;  // the close limit of a closing handshake's end
  std::string subprotocol_;

  // Strand only.
  bool connect_done_ = false;
  bool connect_timed_out_ = false;
  bool writing_ = false;
  bool write_broken_ = false;
  bool abandoned_ = false;
  bool closing_ = false;  // close() has started
  bool close_finished_ = false;
  bool close_succeeded_ = false;
  bool peer_closed_ = false;  // the peer's Close frame was read
  bool closing_armed_ = false;
  std::chrono::milliseconds close_limit_{5000};

  std::mutex mutex_;  // the inbox is also read by try_read from any thread
  std::deque<std::expected<Incoming, WsError>> inbox_;
  bool terminal_delivered_ = false;
};

template <bool Secure>
asio::awaitable<std::expected<WsConnection, WsError>> connect_with(std::shared_ptr<asio::ssl::context> tls,
                                                                  WsTarget target, ConnectRequest request,
                                                                  std::chrono::nanoseconds limit,
                                                                  std::chrono::milliseconds close_limit) {
  const auto deadline = vesk::add_saturating(std::chrono::steady_clock::now(), limit);
  auto caller = co_await asio::this_coro::executor;
  Strand strand = asio::make_strand(beside_strand(caller));
  auto core = std::make_shared<Core<Secure>>(strand, std::move(tls));
  auto open = Core<Secure>::open(core, std::move(target), std::move(request), deadline, limit, close_limit);
  std::function<void()> abandon = [core] { core->abandon_on_strand(); };
  auto opened = co_await run_on_strand(strand, std::move(open), std::move(abandon));
  if (!opened) {
    core->abandon();
    co_return std::unexpected(std::move(opened.error()));
  }
  co_return WsConnection(std::move(core));
}

}  // namespace

std::expected<WsClient, std::string> WsClient::create(ClientOptions options) {
  auto tls = make_client_tls_context(options.tls);
  if (!tls) return std::unexpected(tls.error());
  auto shared = std::make_shared<Shared>();
  shared->options = std::move(options);
  shared->tls = std::move(*tls);
  return WsClient(std::move(shared));
}

asio::awaitable<std::expected<WsConnection, WsError>> WsClient::connect(ConnectRequest request,
                                                                       std::chrono::nanoseconds limit) const {
  auto target = parse_ws_url(request.url);
  if (!target) co_return std::unexpected(error(WsErrorKind::InvalidRequest, target.error()));
  if (request.subprotocol) {
    if (auto problem = header_problem("sec-websocket-protocol", *request.subprotocol)) {
      co_return std::unexpected(error(WsErrorKind::InvalidRequest, *problem));
    }
  }
  for (const auto& h : request.headers) {
    if (auto problem = header_problem(h.name, h.value)) {
      co_return std::unexpected(error(WsErrorKind::InvalidRequest, *problem));
    }
  }
  const auto shared = shared_;
  if (target->secure) {
    co_return co_await connect_with<true>(shared->tls, std::move(*target), std::move(request), limit,
                                          shared->options.close_limit);
  }
  co_return co_await connect_with<false>(shared->tls, std::move(*target), std::move(request), limit,
                                         shared->options.close_limit);
}

}  // namespace vesk_websocket
