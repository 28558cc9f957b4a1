/*
 * Runs a scripted HTTP/1.1 server on one io_context that a single thread drives. accept_loop hands
 * each socket to launch, which adds a connection record and starts a Connection; there a reader
 * coroutine fills an input buffer while respond parses requests from it, picks a reply and writes
 * it. Connection state is touched on the server thread alone and needs no lock, whereas the
 * records and the reply counter sit in State behind a mutex because test threads read or wait on
 * them. Stopping is posted to the server thread, and the destructor joins that thread before
 * letting go of State.
 */
#include "framework/loopback/http_server.h"

#include "framework/base/fatal.h"
#include "framework/base/timed_wait.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>

namespace vesk_loopback {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
// Makes each awaited operation return its error_code as the first tuple element instead of
// throwing, so a dropped connection is an ordinary result that the coroutines can branch on.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

namespace {

// The size check comes first because this form of std::equal reads as many characters from b as a
// has. The casts matter since std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a copy of the value; when a header is repeated, the first one wins.
std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (iequals(n, name)) return v;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* standard_reason(unsigned status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Outcome of looking for one complete request at the front of the input.
struct Parsed {
  enum class Kind { NeedMore, Complete, Bad } kind = Kind::NeedMore;
  HttpRequestRecord request;
  // Bytes to drop from the front of the input; set only with Complete. The request can be partly
  // filled while kind is still NeedMore.
  std::size_t consumed = 0;
  bool expects_continue = false;  // headers are complete, the body is not, and 100-continue was asked
};

// Keeps no state between calls: after more input arrives the caller parses again from the first
// byte. The input is left untouched, and the caller erases `consumed` bytes once the request is
// complete.
Parsed parse_request(const std::string& in) {
  Parsed out;
  const auto head_end = in.find("\r\n\r\n");
  if (head_end == std::string::npos) return out;
  std::string_view head(in.data(), head_end);
  auto line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  // The target is what lies between the first and the last space. For `GET /a HTTP/1.1` these are
  // at 3 and 6, so the target is the 2 characters from 4, `/a`. With fewer than two spaces the
  // line is Bad.
  auto sp1 = first.find(' ');
  auto sp2 = first.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) {
    out.kind = Parsed::Kind::Bad;
    return out;
  }
  out.request.method = std::string(first.substr(0, sp1));
  out.request.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    auto end = head.find("\r\n", pos);
    // The head was cut before its final line break, so the last header line has none. Its end
    // becomes head.size(), and `end + 2` then ends the loop.
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      out.request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    pos = end + 2;
  }
  std::size_t body_start = head_end + 4;
  const auto expect = find_header(out.request.headers, "expect");
  const bool wants_continue = expect && iequals(*expect, "100-continue");
  const auto te = find_header(out.request.headers, "transfer-encoding");
  // Chunked is tested first, so Content-Length is not looked at for such a request.
  if (te && iequals(*te, "chunked")) {
    std::size_t p = body_start;
    // Takes one chunk per round. With `5\r\nhello\r\n0\r\n\r\n` and p at 0, eol is 1 and size 5,
    // so 10 bytes must be there; the data starts at 3 and p moves to 10. The next size is 0, the
    // closing line break is found at 13, and 15 bytes are consumed.
    for (;;) {
      auto eol = in.find("\r\n", p);
      if (eol == std::string::npos) {
        out.expects_continue = wants_continue;
        return out;
      }
      const auto size = std::stoul(in.substr(p, eol - p), nullptr, 16);
      if (size == 0) {
        auto trailer_end = in.find("\r\n", eol + 2);
        if (trailer_end == std::string::npos) return out;
        out.consumed = trailer_end + 2;
        out.kind = Parsed::Kind::Complete;
        return out;
      }
      // Waits for the whole chunk and the line break after it, so the body never takes in a
      // partial chunk.
      if (in.size() < eol + 2 + size + 2) {
        out.expects_continue = wants_continue;
        return out;
      }
      out.request.body.append(in, eol + 2, size);
      p = eol + 2 + size + 2;
    }
  }
  // Without a Content-Length the body is empty and the request is complete as soon as its head is.
  std::size_t length = 0;
  if (auto cl = find_header(out.request.headers, "content-length")) length = std::stoul(*cl);
  if (in.size() < body_start + length) {
    out.expects_continue = wants_continue;
    return out;
  }
  out.request.body = in.substr(body_start, length);
  // Bytes beyond this point belong to the next request on the same connection and are left for it.
  out.consumed = body_start + length;
  out.kind = Parsed::Kind::Complete;
  return out;
}

}  // namespace

std::optional<std::string> HttpRequestRecord::header(std::string_view name) const { return find_header(headers, name); }

// The event text goes out as given, so the caller supplies the `data:` prefix and the blank line.
// `chunked` is set explicitly so that an empty event list still gives a chunked reply.
HttpReply sse_reply(const std::vector<std::string>& events, std::chrono::milliseconds pause) {
  HttpReply reply;
  reply.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
  reply.chunked = true;
  for (const auto& e : events) reply.chunks.push_back({e, pause});
  return reply;
}

// The mutex guards requests, connections, next_reply and stopping. The acceptor, the closers and
// the connections' sockets are used on the server thread once it runs; the constructor sets up the
// acceptor before that.
struct HttpServer::State {
  HttpServerOptions options;
  asio::io_context io;
  // Built from io, so it must be declared after it.
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<HttpRequestRecord> requests;
  std::vector<HttpConnectionRecord> connections;
  std::size_t next_reply = 0;
  bool stopping = false;

  // Closers of the live connections, run on the server thread.
  std::list<std::function<void()>> closers;

  // The connection's record must already exist; launch adds it before the connection starts.
  void record_request(HttpRequestRecord r) {
    std::lock_guard lock(mutex);
    connections[r.connection].requests++;
    requests.push_back(std::move(r));
    changed.notify_all();
  }
  void record_end(std::size_t index, bool by_client) {
    std::lock_guard lock(mutex);
    connections[index].ended = true;
    // Once set, client_closed stays set.
    connections[index].client_closed = connections[index].client_closed || by_client;
    changed.notify_all();
  }
  // The handler runs without the lock, so it may take its time or read the server's records.
  // Scripted replies stop at the last one: with two replies, requests get 0, 1, 1 and so on. An
  // empty script gives a default 200 with no body.
  HttpReply pick(const HttpRequestRecord& r) {
    if (options.handler) return options.handler(r);
    std::lock_guard lock(mutex);
    if (options.replies.empty()) return HttpReply{};
    const auto i = std::min(next_reply, options.replies.size() - 1);
    ++next_reply;
    return options.replies[i];
  }
};

namespace {

// Stream is a plain TCP socket or a TLS stream over one. wake_ signals that input or the closed
// state changed, and pause_ times the delays; they are separate so that arriving data does not
// shorten a delay.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(HttpServer::State& state, Stream stream, std::size_t index)
      : state_(state), stream_(std::move(stream)), wake_(state.io), pause_(state.io), index_(index) {}

  tcp::socket::lowest_layer_type& socket() { return stream_.lowest_layer(); }

  // Closing the socket makes the pending read fail. closed_ is already true when the reader
  // resumes, so the end is not put down to the client. May be called more than once, since errors
  // from a closed socket are ignored.
  void close() {
    boost::system::error_code ignored;
    socket().shutdown(tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
    closed_ = true;
    wake_.cancel();
    pause_.cancel();
  }

  asio::awaitable<void> run() {
    // Keeps the object alive across every suspension of this coroutine.
    auto self = this->shared_from_this();
    if constexpr (!std::is_same_v<Stream, tcp::socket>) {
      auto [ec] = co_await stream_.async_handshake(asio::ssl::stream_base::server, tuple_awaitable);
      // A failed handshake ends the record before any reader exists, and it is not counted as
      // closed by the client.
      if (ec) {
        finish(false);
        co_return;
      }
    }
    asio::co_spawn(state_.io, reader(self), asio::detached);
    co_await respond();
    // Every way out of respond leads here. Closing also ends the reader's pending read, which lets
    // go of its hold on the object.
    close();
    finish(false);
  }

 private:
  // Both run and the reader get here when a connection ends; only the first call writes the
  // record.
  void finish(bool by_client) {
    if (finished_) return;
    finished_ = true;
    state_.record_end(index_, by_client || client_closed_);
  }

  asio::awaitable<void> reader(std::shared_ptr<Connection> keep_alive) {
    (void)keep_alive;  // holds the connection while the read is pending
    char buf[16384];
    for (;;) {
      auto [ec, n] = co_await stream_.async_read_some(asio::buffer(buf), tuple_awaitable);
      // End of stream arrives as an error too. If this side has not closed yet, the client did.
      // Both timers are cancelled so that respond, which may be waiting or pausing, wakes and sees
      // closed_.
      if (ec) {
        if (!closed_) client_closed_ = true;
        closed_ = true;
        wake_.cancel();
        pause_.cancel();
        finish(client_closed_);
        co_return;
      }
      in_.append(buf, n);
      wake_.cancel();
    }
  }

  // Uses a timer that never expires as a signal: cancel() is what ends the wait. The wake does not
  // say what changed, so callers check their condition again afterwards.
  asio::awaitable<void> wait_change() {
    wake_.expires_at(asio::steady_timer::time_point::max());
    co_await wake_.async_wait(tuple_awaitable);
  }

  // Returns early when the connection closes and does not report it; the caller finds out from
  // closed_ or from the next write returning false.
  asio::awaitable<void> sleep(std::chrono::milliseconds d) {
    if (d.count() <= 0 || closed_) co_return;
    pause_.expires_after(d);
    co_await pause_.async_wait(tuple_awaitable);
  }

  // Takes the data by value so that the bytes live in this coroutine's frame until the write has
  // finished.
  asio::awaitable<bool> write(std::string data) {
    if (closed_) co_return false;
    auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(data), tuple_awaitable);
    co_return !ec;
  }

  asio::awaitable<bool> flood(const std::string& pattern, std::size_t total) {
    std::string piece;
    while (piece.size() < 64 * 1024) piece += pattern;
    std::size_t offset = 0;  // where the next piece starts in the pattern's repetition
    for (std::size_t sent = 0; sent < total;) {
      // Leaves one pattern length spare, so a piece that starts at any offset below pattern.size()
      // still has n bytes.
      const std::size_t n = std::min(total - sent, piece.size() - pattern.size());
      std::string part = piece.substr(offset, n);
      const bool written = co_await write(std::move(part));
      if (!written) co_return false;
      sent += n;
      offset = (offset + n) % pattern.size();
      // Taken after the write and released at the end of the round, so the lock is not held while
      // the coroutine is suspended.
      std::lock_guard lock(state_.mutex);
      state_.connections[index_].flood_written = sent;
    }
    co_return true;
  }

  asio::awaitable<void> hold_until_closed() {
    while (!closed_) co_await wait_change();
  }

  // Serves requests one after another on a kept-alive connection. Returning at any point means the
  // connection gets closed, which is how a failed write, a bad request and a cut body end.
  asio::awaitable<void> respond() {
    bool continue_sent = false;
    for (;;) {
      Parsed parsed = parse_request(in_);
      while (parsed.kind == Parsed::Kind::NeedMore) {
        if (closed_) co_return;
        if (parsed.expects_continue && !continue_sent) {
          // Sent once per request, although the parser reports expects_continue on every retry
          // until the body is complete.
          continue_sent = true;
          const bool written = co_await write("HTTP/1.1 100 Continue\r\n\r\n");
          if (!written) co_return;
        }
        co_await wait_change();
        parsed = parse_request(in_);
      }
      if (parsed.kind == Parsed::Kind::Bad) co_return;
      continue_sent = false;
      in_.erase(0, parsed.consumed);
      // Set before pick, so a handler can see which connection the request came on.
      parsed.request.connection = index_;
      const bool client_wants_close = parsed.request.header("connection").has_value() &&
                                      iequals(*parsed.request.header("connection"), "close");
      HttpReply reply = state_.pick(parsed.request);
      // Recorded before any delay or hold, so a test can wait for the request to show up and only
      // then release the reply.
      state_.record_request(parsed.request);

      while (reply.released_by && !reply.released_by->load() && !closed_) co_await sleep(std::chrono::milliseconds(10));
      co_await sleep(reply.delay);
      // Checked after the delay and before the head is written, so the client gets no byte of an
      // answer.
      if (reply.stall) {
        co_await hold_until_closed();
        co_return;
      }
      // Chunks force a chunked reply, and then neither body nor flood_bytes is used.
      const bool chunked = reply.chunked || !reply.chunks.empty();
      const bool closing = reply.close_connection || client_wants_close;
      std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status,
                                     reply.reason.empty() ? standard_reason(reply.status) : reply.reason);
      for (const auto& [n, v] : reply.headers) head += fmt::format("{}: {}\r\n", n, v);
      if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
      } else {
        // Announces the full length even when cut_body is set; this is how the client can tell
        // that the body was cut.
        head += fmt::format("Content-Length: {}\r\n", reply.flood_bytes > 0 ? reply.flood_bytes : reply.body.size());
      }
      if (closing) head += "Connection: close\r\n";
      head += "\r\n";
      if (chunked) {
        const bool head_written = co_await write(std::move(head));
        if (!head_written) co_return;
        for (const auto& chunk : reply.chunks) {
          co_await sleep(chunk.pause_before);
          // An empty chunk would be written with size 0, which marks the end of the body. Its
          // pause has still been taken. Sizes are in hex: 26 bytes go out as `1a`.
          if (chunk.data.empty()) continue;
          const bool chunk_written = co_await write(fmt::format("{:x}\r\n{}\r\n", chunk.data.size(), chunk.data));
          if (!chunk_written) co_return;
        }
        // Leaves before the zero-size chunk, so the client sees the body break off.
        if (reply.cut_body) co_return;
        if (reply.hold_body_open) {
          co_await hold_until_closed();
          co_return;
        }
        const bool end_written = co_await write("0\r\n\r\n");
        if (!end_written) co_return;
      } else if (reply.flood_bytes > 0) {
        const bool head_written = co_await write(std::move(head));
        if (!head_written) co_return;
        std::string pattern = reply.body;
        // flood needs a pattern of at least one byte: an empty one would never fill the piece and
        // would make the modulo divide by zero.
        if (pattern.empty()) pattern = "x";
        const bool flooded = co_await flood(pattern, reply.flood_bytes);
        if (!flooded) co_return;
      } else if (reply.cut_body) {
        (void)co_await write(head + reply.body.substr(0, reply.body.size() / 2));
        // Half of the body is out by now, for instance 2 of 5 bytes under `Content-Length: 5`, and
        // returning closes the socket.
        co_return;
      } else {
        const bool written = co_await write(head + reply.body);
        if (!written) co_return;
      }
      if (closing) co_return;
    }
  }

  HttpServer::State& state_;
  Stream stream_;
  asio::steady_timer wake_;
  asio::steady_timer pause_;
  // Received bytes not yet taken by a complete request; the reader appends and respond erases from
  // the front.
  std::string in_;
  std::size_t index_;
  bool closed_ = false;
  // Set by the reader alone, when the stream ends before this side closed it.
  bool client_closed_ = false;
  bool finished_ = false;
};

template <class Stream>
void launch(HttpServer::State& state, Stream stream) {
  std::size_t index;
  {
    std::lock_guard lock(state.mutex);
    // The index is the record's place in the vector. Records are never removed, so it stays valid
    // for the life of the server.
    index = state.connections.size();
    state.connections.push_back({});
  }
  state.changed.notify_all();  // waiters may be counting connections
  auto conn = std::make_shared<Connection<Stream>>(state, std::move(stream), index);
  // The closer holds a weak pointer so that the list does not keep finished connections alive.
  std::weak_ptr<Connection<Stream>> weak = conn;
  state.closers.push_back([weak] {
    if (auto c = weak.lock()) c->close();
  });
  asio::co_spawn(state.io, conn->run(), asio::detached);
}

asio::awaitable<void> accept_loop(HttpServer::State& state) {
  for (;;) {
    auto [ec, socket] = co_await state.acceptor.async_accept(tuple_awaitable);
    // Closing the acceptor makes the pending accept fail, and that ends the loop.
    if (ec) co_return;
    if (state.tls) {
      launch(state, asio::ssl::stream<tcp::socket>(std::move(socket), *state.tls));
    } else {
      launch(state, std::move(socket));
    }
  }
}

}  // namespace

HttpServer::HttpServer(HttpServerOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  if (state_->options.tls) {
    state_->tls.emplace(asio::ssl::context::tls_server);
    boost::system::error_code ec;
    const auto& t = *state_->options.tls;
    state_->tls->use_certificate_chain(asio::buffer(t.cert_pem), ec);
    // Each step runs only if the one before it succeeded, so the message reports the first error.
    if (!ec) state_->tls->use_private_key(asio::buffer(t.key_pem), asio::ssl::context::pem, ec);
    if (ec) vesk::fatal(fmt::format("vesk_loopback: test server certificate rejected: {}", ec.message()));
  }
  boost::system::error_code ec;
  // Port 0 lets the system choose a free port, which is read back after the bind.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) vesk::fatal(fmt::format("vesk_loopback: cannot listen on 127.0.0.1: {}", ec.message()));
  port_ = state_->acceptor.local_endpoint().port();
  // Only queued here; it starts when the thread calls run(). The socket already listens, so a
  // client that connects earlier waits in the backlog.
  asio::co_spawn(state_->io, accept_loop(*state_), asio::detached);
  // Handlers hold the state by plain pointer: the state (and its io_context) outlive the thread,
  // and a shared hold from a pending handler would keep the io_context alive from inside itself.
  State* state = state_.get();
  thread_ = std::thread([state] {
    // Lives on the thread's stack and is gone once run() returns. A cancelled wait arrives with an
    // error, so only a real expiry shuts the server down.
    asio::steady_timer lifetime(state->io, state->options.lifetime);
    lifetime.async_wait([state](boost::system::error_code ec) {
      if (!ec) {
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
        for (auto& c : state->closers) c();
        state->io.stop();
      }
    });
    state->io.run();
  });
}

// The join must come before state_ is released, because the thread uses State through a plain
// pointer.
HttpServer::~HttpServer() {
  stop();
  if (thread_.joinable()) thread_.join();
}

// The flag lets only the first call post the shutdown. The call does not wait for it: connections
// may still be open when it returns, and the destructor does the joining.
void HttpServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
  }
  State* state = state_.get();
  // Sockets and timers belong to the server thread, so closing them is posted there instead of
  // being done on the caller's thread.
  asio::post(state_->io, [state] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    for (auto& c : state->closers) c();
    // Let the closed connections unwind, then end the thread.
    asio::post(state->io, [state] { state->io.stop(); });
  });
}

// `host` changes only the text of the URL; the server stays bound to 127.0.0.1.
std::string HttpServer::url(std::string_view path, std::string_view host) const {
  return fmt::format("{}://{}:{}{}", state_->options.tls ? "https" : "http", host, port_, path);
}

// Returns a copy taken under the lock, so the caller can read it while the server goes on
// recording.
std::vector<HttpRequestRecord> HttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<HttpConnectionRecord> HttpServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

bool HttpServer::wait_until(const std::function<bool(const std::vector<HttpRequestRecord>&,
                                                     const std::vector<HttpConnectionRecord>&)>& done,
                            std::chrono::milliseconds limit) const {
  // `done` sees the live vectors, not copies. It must not call requests() or connections(), which
  // lock this same non-recursive mutex.
  std::unique_lock lock(state_->mutex);
  return vesk::wait_for_saturating(state_->changed, lock, limit,
                                   [&] { return done(state_->requests, state_->connections); });
}

// The probe is bound but never listens. Its port is read before the close, since a closed acceptor
// has no local endpoint.
std::uint16_t refused_port() {
  asio::io_context io;
  tcp::acceptor probe(io);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  probe.open(endpoint.protocol());
  probe.bind(endpoint);
  const auto port = probe.local_endpoint().port();
  probe.close();
  return port;
}

}  // namespace vesk_loopback
