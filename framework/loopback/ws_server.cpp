#include "framework/loopback/ws_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <deque>
#include <fmt/format.h>
#include <strings.h>

#include "framework/base/fatal.h"
#include "framework/base/thread.h"
#include "framework/base/timed_wait.h"

namespace vesk_loopback {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Makes awaited operations return their error code as the first tuple element instead of throwing,
// so a dropped client is an ordinary branch.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Names compare without regard to case and the first match wins. Comparing lengths first keeps a
// prefix such as "sec-websocket" from matching "sec-websocket-key".
std::optional<std::string> WsUpgradeRecord::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return v;
  }
  return std::nullopt;
}

// Each comparison adds 0 or 1, and pings and pongs add nothing: Text, Ping, Binary gives 2.
std::size_t WsConnectionRecord::data_messages() const {
  std::size_t n = 0;
  for (const auto& r : received) n += r.kind == WsReceived::Kind::Text || r.kind == WsReceived::Kind::Binary;
  return n;
}

// Declaration order matters: the io_context goes last but one, so that destroying it (which
// destroys the suspended connection coroutines) happens while the records and the TLS context
// still exist, and the acceptor goes after it, so it is closed first.
struct WsServer::State {
  // Filled in before the server thread starts and only read by the coroutines afterwards, so it
  // needs no lock.
  WsServerOptions options;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Connections refer to their record by index, because growing the vector moves the elements and
  // would break references. Records are never removed, so an index stays valid.
  std::vector<WsConnectionRecord> records;
  std::optional<asio::ssl::context> tls;
  asio::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  asio::steady_timer lifetime{ioc};

  // Changes one record under the lock, then wakes the threads in wait_until. `f` must not call
  // update or connections(), since the mutex is not recursive.
  template <class F>
  void update(std::size_t index, F&& f) {
    {
      std::lock_guard lock(mutex);
      f(records.at(index));
    }
    changed.notify_all();
  }
};

namespace {

using State = WsServer::State;

// State of one upgraded connection, owned jointly by its reader and script coroutines. `ws` must
// stay declared before `signal`, whose initialiser takes the executor from it.
template <class Stream>
struct Connection {
  Connection(State* s, std::size_t i, Stream stream)
      : state(s), index(i), ws(std::move(stream)), signal(ws.get_executor(), asio::steady_timer::time_point::max()) {}
  // Runs when the last coroutine lets go, including when the io_context destroys suspended ones,
  // so the end is recorded on every path after the upgrade.
  ~Connection() {
    state->update(index, [](WsConnectionRecord& r) { r.ended = true; });
  }

  void notify() { signal.cancel(); }
  // A signal sent while nobody waits is lost, so callers test their condition first and again
  // after waking. Nothing can slip in between the test and the wait, because both coroutines run
  // on one thread.
  asio::awaitable<void> wait_signal() {
    signal.expires_at(asio::steady_timer::time_point::max());
    co_await signal.async_wait(use_tuple);
  }

  State* state;
  std::size_t index;
  websocket::stream<Stream> ws;
  asio::steady_timer signal;  // cancelled whenever something arrives; waiters re-check
  std::deque<std::pair<bool, std::string>> echo;  // (binary, data)
  std::size_t data_count = 0;
  std::vector<std::string> texts;  // every text message, for a wait on a text
  // Tells the script that no more messages will come, so that its waits can end.
  bool reader_done = false;
};

// Reads until the first error. A close frame's code and reason are recorded; other errors leave
// `close` unset.
template <class Stream>
asio::awaitable<void> read_frames(std::shared_ptr<Connection<Stream>> c) {
  for (;;) {
    beast::flat_buffer buffer;
    auto [ec, n] = co_await c->ws.async_read(buffer, use_tuple);
    if (ec) {
      if (ec == websocket::error::closed) {
        const auto& reason = c->ws.reason();
        c->state->update(c->index, [&](WsConnectionRecord& r) {
          r.close.emplace(static_cast<std::uint16_t>(reason.code), std::string(reason.reason.c_str()));
        });
      }
      c->reader_done = true;
      c->notify();
      co_return;
    }
    const bool binary = !c->ws.got_text();
    std::string data = beast::buffers_to_string(buffer.data());
    // The record is updated before the script is woken, so a client that gets a scripted answer to
    // a message can rely on finding that message in connections().
    c->state->update(c->index, [&](WsConnectionRecord& r) {
      r.received.push_back({binary ? WsReceived::Kind::Binary : WsReceived::Kind::Text, data});
    });
    ++c->data_count;
    if (!binary) c->texts.push_back(data);
    if (c->state->options.echo) c->echo.emplace_back(binary, std::move(data));
    c->notify();
  }
}

template <class Stream>
asio::awaitable<bool> write_message(Connection<Stream>& c, bool binary, const std::string& data) {
  // Sets the type of the next message, so it has to come before the write.
  c.ws.binary(binary);
  auto [ec, n] = co_await c.ws.async_write(asio::buffer(data), use_tuple);
  co_return !ec;
}

// Whether the awaited number of messages has come, and the awaited text among them when one is named.
template <class Stream>
bool messages_seen(const Connection<Stream>& c, const WsAwaitMessages& await) {
  // Both conditions must hold, but the text may be in any text message so far, not only in the
  // last. With {0, "finalize"} the count passes at once and the texts decide.
  if (c.data_count < await.count) return false;
  if (await.text.empty()) return true;
  return std::any_of(c.texts.begin(), c.texts.end(),
                     [&](const std::string& t) { return t.find(await.text) != std::string::npos; });
}

// Runs the script, then the echo loop; returns when the connection is done writing.
template <class Stream>
asio::awaitable<void> run_script(std::shared_ptr<Connection<Stream>> c) {
  // A failed write or a closing step ends the whole script, and the echo loop with it. A wait cut
  // short by the reader's end does not: the next write finds out.
  for (const auto& step : c->state->options.script) {
    bool ok = true;
    bool stop = false;
    if (auto* t = std::get_if<WsSendText>(&step)) {
      ok = co_await write_message(*c, false, t->text);
    } else if (auto* b = std::get_if<WsSendBinary>(&step)) {
      ok = co_await write_message(*c, true, b->bytes);
    } else if (auto* p = std::get_if<WsSendPing>(&step)) {
      const websocket::ping_data payload(p->payload.data(), p->payload.size());
      auto [ec] = co_await c->ws.async_ping(payload, use_tuple);
      ok = !ec;
    } else if (auto* p = std::get_if<WsSendPong>(&step)) {
      const websocket::ping_data payload(p->payload.data(), p->payload.size());
      auto [ec] = co_await c->ws.async_pong(payload, use_tuple);
      ok = !ec;
    } else if (auto* cl = std::get_if<WsSendClose>(&step)) {
      websocket::close_reason reason;
      // Code 0 leaves the reason at its default, which sends a close frame without a code.
      if (cl->code != 0) reason = websocket::close_reason(static_cast<websocket::close_code>(cl->code), cl->reason);
      co_await c->ws.async_close(reason, use_tuple);
      stop = true;
    } else if (auto* pause = std::get_if<WsPause>(&step)) {
      asio::steady_timer timer(c->ws.get_executor(), pause->duration);
      co_await timer.async_wait(use_tuple);
    } else if (auto* await = std::get_if<WsAwaitMessages>(&step)) {
      while (!messages_seen(*c, *await) && !c->reader_done) co_await c->wait_signal();
    } else if (auto* raw = std::get_if<WsSendRaw>(&step)) {
      // Written below the websocket layer, so the bytes go out without framing; over TLS they are
      // still encrypted.
      auto [ec, n] = co_await asio::async_write(c->ws.next_layer(), asio::buffer(raw->bytes), use_tuple);
      ok = !ec;
    } else if (std::get_if<WsHoldUntilDropped>(&step)) {
      for (;;) {
        char discard[4096];
        auto [ec, n] = co_await c->ws.next_layer().async_read_some(asio::buffer(discard), use_tuple);
        if (ec) break;
      }
      stop = true;
    } else if (std::get_if<WsDropConnection>(&step)) {
      beast::error_code ignored;
      // Shuts down the TCP socket under both the websocket and any TLS layer, so the client sees
      // the stream end without a close frame.
      beast::get_lowest_layer(c->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(c->ws).close();
      stop = true;
    }
    if (!ok || stop) co_return;
  }
  if (c->state->options.echo) {
    for (;;) {
      while (c->echo.empty() && !c->reader_done) co_await c->wait_signal();
      // Reached with an empty queue only after the reader has finished, so messages queued before
      // the client left are still tried.
      if (c->echo.empty()) co_return;
      // Taken off the queue before the write suspends, since the reader may append more in the
      // meantime.
      auto [binary, data] = std::move(c->echo.front());
      c->echo.pop_front();
      const bool written = co_await write_message(*c, binary, data);
      if (!written) co_return;
    }
  }
  if (c->state->options.stop_reading) {
    // Nobody reads: hold the connection open until the server stops.
    for (;;) co_await c->wait_signal();
  }
}

template <class Stream>
void close_stream(Stream& stream) {
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(stream).close();
}

// Reads the HTTP request itself instead of leaving that to the websocket stream, so the upgrade
// can be recorded and refused before any websocket handshake.
template <class Stream>
asio::awaitable<void> serve_upgrade(State* s, std::size_t index, Stream stream) {
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  auto [ec, n] = co_await http::async_read(stream, buffer, req, use_tuple);
  if (ec) {
    s->update(index, [](WsConnectionRecord& r) { r.ended = true; });
    co_return;
  }
  WsUpgradeRecord upgrade;
  upgrade.method = std::string(req.method_string());
  upgrade.target = std::string(req.target());
  for (const auto& field : req) upgrade.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  // Recorded before the answer goes out, so a client whose handshake has returned can count on it
  // being there.
  s->update(index, [&](WsConnectionRecord& r) { r.upgrade = upgrade; });

  if (const auto& refusal = s->options.refusal) {
    http::response<http::string_body> res{static_cast<http::status>(refusal->status), req.version()};
    for (const auto& [name, value] : refusal->headers) res.set(name, value);
    res.body() = refusal->body;
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, use_tuple);
    close_stream(stream);
    s->update(index, [](WsConnectionRecord& r) { r.ended = true; });
    co_return;
  }

  std::string subprotocol;
  if (s->options.subprotocol) {
    subprotocol = *s->options.subprotocol;
  } else if (auto offered = upgrade.header("sec-websocket-protocol")) {
    // Picks the client's first offer: "chat, superchat" gives "chat". Without a comma find returns
    // npos and the whole value is taken.
    subprotocol = offered->substr(0, offered->find(','));
  }
  auto c = std::make_shared<Connection<Stream>>(s, index, std::move(stream));
  // The extra headers are set after the subprotocol, so an entry of the same name in
  // answer_headers replaces it.
  c->ws.set_option(websocket::stream_base::decorator(
      [subprotocol, extra = s->options.answer_headers](websocket::response_type& res) {
        if (!subprotocol.empty()) res.set(http::field::sec_websocket_protocol, subprotocol);
        for (const auto& [name, value] : extra) res.set(name, value);
      }));
  // Sends each message as a single frame.
  c->ws.auto_fragment(false);
  // 64 MiB; a larger message makes the read fail, which ends the reader.
  c->ws.read_message_max(64 * 1024 * 1024);
  // Runs as part of reading, so control frames go unrecorded when stop_reading is set. Close
  // frames are left to read_frames. It captures the state and index rather than `c`, as a stream
  // holding its own owner would never be freed.
  c->ws.control_callback([s, index](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::close) return;
    const auto k = kind == websocket::frame_type::ping ? WsReceived::Kind::Ping : WsReceived::Kind::Pong;
    s->update(index, [&](WsConnectionRecord& r) { r.received.push_back({k, std::string(payload)}); });
  });
  auto [aec] = co_await c->ws.async_accept(req, use_tuple);
  if (aec) co_return;
  // The reader gets its own reference, so it can go on recording after the script has finished.
  if (!s->options.stop_reading) asio::co_spawn(c->ws.get_executor(), read_frames(c), asio::detached);
  // Moving `c` leaves this frame without a reference, so the connection ends once both the script
  // and the reader are done.
  co_await run_script(std::move(c));
}

asio::awaitable<void> serve(State* s, tcp::socket socket) {
  std::size_t index;
  {
    // The lock covers just the new record and is released before the first co_await, as a
    // suspended coroutine holding it would block the test's threads.
    std::lock_guard lock(s->mutex);
    index = s->records.size();
    s->records.emplace_back();
  }
  s->changed.notify_all();
  if (s->tls) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *s->tls);
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, use_tuple);
    if (ec) {
      s->update(index, [](WsConnectionRecord& r) { r.ended = true; });
      co_return;
    }
    co_await serve_upgrade(s, index, std::move(stream));
  } else {
    beast::tcp_stream stream(std::move(socket));
    co_await serve_upgrade(s, index, std::move(stream));
  }
}

asio::awaitable<void> accept_loop(State* s) {
  for (;;) {
    auto [ec, socket] = co_await s->acceptor.async_accept(use_tuple);
    // An accept error ends the loop; connections already accepted carry on.
    if (ec) co_return;
    beast::error_code ignored;
    // Sends small frames at once instead of letting TCP hold them back to be joined.
    socket.set_option(tcp::no_delay(true), ignored);
    asio::co_spawn(s->ioc, serve(s, std::move(socket)), asio::detached);
  }
}

}  // namespace

WsServer::WsServer(WsServerOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  if (const auto& tls = state_->options.tls) {
    try {
      auto& ctx = state_->tls.emplace(asio::ssl::context::tls_server);
      // The certificate goes in before the key, which lets OpenSSL reject a key that does not
      // belong to it.
      ctx.use_certificate_chain(asio::buffer(tls->cert_pem));
      ctx.use_private_key(asio::buffer(tls->key_pem), asio::ssl::context::pem);
    } catch (const std::exception& e) {
      vesk::fatal(fmt::format("vesk_loopback: the test server's certificate does not load: {}", e.what()));
    }
  }
  beast::error_code ec;
  // Port 0 asks the system for a free port; the one it chose is read back below, before the
  // constructor returns.
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) vesk::fatal(fmt::format("vesk_loopback: cannot listen on 127.0.0.1: {}", ec.message()));
  port_ = state_->acceptor.local_endpoint().port();

  // The coroutines get a plain pointer because their frames live inside this state's io_context;
  // owning the state from there would keep it alive forever.
  State* s = state_.get();
  // Spawned before the thread starts, so that run() finds work and does not return at once.
  asio::co_spawn(s->ioc, accept_loop(s), asio::detached);
  s->lifetime.expires_after(s->options.lifetime);
  // Stops the server thread when the lifetime runs out. A cancelled wait arrives with an error and
  // is ignored.
  s->lifetime.async_wait([s](beast::error_code e) {
    if (!e) s->ioc.stop();
  });
  auto thread = vesk::spawn_named("loopback-ws", [s] { s->ioc.run(); });
  if (!thread) vesk::fatal("vesk_loopback: cannot start the test server thread: " + thread.error());
  thread_ = std::move(*thread);
}

WsServer::~WsServer() { stop(); }

// Makes run() return without finishing pending work, then joins, so no coroutine runs while the
// state is torn down. Sockets close only when the state is destroyed, and the records stay
// readable until then. A second call finds nothing to join.
void WsServer::stop() {
  state_->ioc.stop();
  if (thread_.joinable()) thread_.join();
}

std::string WsServer::url(std::string_view path, std::string_view host) const {
  return fmt::format("{}://{}:{}{}", state_->tls ? "wss" : "ws", host, port_, path);
}

// Returns a copy, so the caller can inspect it while the server goes on changing the records.
std::vector<WsConnectionRecord> WsServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

// `done` runs with the mutex held and sees the live records, so it must not call connections(),
// which would lock again.
bool WsServer::wait_until(const std::function<bool(const std::vector<WsConnectionRecord>&)>& done,
                          std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return vesk::wait_for_saturating(state_->changed, lock, limit, [&] { return done(state_->records); });
}

}  // namespace vesk_loopback
