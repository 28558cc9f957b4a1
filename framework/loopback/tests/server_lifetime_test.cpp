// The loopback servers end every connection at destruction, whatever stage it is in, and free
// their state (the sanitizer build reports any frame or state left behind).
#include "framework/loopback/http_server.h"
#include "framework/loopback/test_ca.h"
#include "framework/loopback/ws_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// A client connection on the test thread.
struct Client {
  // connect blocks and throws on failure. It can return before the server has accepted the socket,
  // so the tests wait on the server's own records before going on.
  explicit Client(asio::io_context& io, std::uint16_t port) : socket(io) {
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
  }
  void send(std::string_view text) { asio::write(socket, asio::buffer(text)); }
  tcp::socket socket;
};

// Reads until the peer ends the connection; false when it is still open after `limit`.
bool sees_the_end(asio::io_context& io, tcp::socket& socket, std::chrono::milliseconds limit = 5000ms) {
  bool ended = false;
  // The pending read shares ownership of the buffer, so the bytes have somewhere to land for as
  // long as the operation exists.
  auto buffer = std::make_shared<std::array<char, 4096>>();
  // A lambda cannot name itself, so it is stored in a std::function that the completion handler
  // calls again. Bytes the server sent earlier are read and thrown away on the way to the end of
  // the stream.
  std::function<void()> read_more = [&] {
    socket.async_read_some(asio::buffer(*buffer), [&, buffer](boost::system::error_code ec, std::size_t) {
      if (ec) {
        ended = true;
        return;
      }
      read_more();
    });
  };
  read_more();
  // A context that has run out of work stays stopped, and run_for would return at once without
  // this. The tests call this function several times on one context.
  io.restart();
  io.run_for(limit);
  if (!ended) {
    socket.cancel();
    io.restart();
    io.run();
  }
  return ended;
}

TEST(HttpServerLifetime, DestructionEndsEveryConnectionAndFreesTheServer) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    // The handler's copy of this pointer raises the use count to 2; the count shows later whether
    // the handler still exists.
    auto token = std::make_shared<int>(0);
    vesk_loopback::HttpServerOptions options;
    options.handler = [token](const vesk_loopback::HttpRequestRecord& r) {
      if (r.target == "/stall") return vesk_loopback::HttpReply{.stall = true};
      if (r.target == "/open") return vesk_loopback::HttpReply{.chunks = {{"a"}}, .hold_body_open = true};
      return vesk_loopback::HttpReply{.body = "ok"};
    };
    if (tls) {
      const auto& ca = vesk_loopback::test_ca();
      options.tls = vesk_loopback::HttpTls{ca.server.cert_pem, ca.server.key_pem};
    }
    // The options are moved so that no second copy of the handler stays behind in `options` and
    // holds the token.
    auto server = std::make_unique<vesk_loopback::HttpServer>(std::move(options));
    asio::io_context io;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<Client>(io, server->port()));
    std::size_t expected_requests = 0;
    if (!tls) {
      // Idle after a whole exchange; a stalled reply; a body held open; half a request head.
      clients[0]->send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
      clients[1]->send("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
      clients[2]->send("GET /open HTTP/1.1\r\nHost: x\r\n\r\n");
      clients[3]->send("GET / HTTP/1.1\r\nHo");
      // Three of the four senders completed a request head; the fifth client sends nothing.
      expected_requests = 3;
    } else {
      // Half a TLS hello, and nothing at all: the handshakes are pending.
      clients[0]->send(std::string("\x16\x03\x01\x00\x40", 5));
    }
    // Destruction should meet all five connections already accepted, and the complete requests
    // already recorded, rather than race with them.
    ASSERT_TRUE(server->wait_until([&](const auto& requests, const auto& connections) {
      return requests.size() == expected_requests && connections.size() == clients.size();
    }));
    server.reset();
    // Back to 1 means that the local `token` is the last owner, so the handler and its capture are
    // gone.
    EXPECT_EQ(token.use_count(), 1) << "the server's state (and its handler) outlived it";
    for (std::size_t i = 0; i < clients.size(); ++i) {
      EXPECT_TRUE(sees_the_end(io, clients[i]->socket)) << "client " << i;
    }
  }
}

TEST(WsServerLifetime, DestructionEndsEveryConnection) {
  // Each case parks the server's script somewhere else: on messages that never come, on a
  // connection nobody reads, in the echo loop, or on a timer an hour away.
  struct Case {
    const char* name;
    vesk_loopback::WsServerOptions options;
  } cases[] = {
      {"waiting for messages", {.script = {vesk_loopback::WsAwaitMessages{5}}}},
      {"not reading", {.stop_reading = true}},
      {"echoing", {.echo = true}},
      {"paused", {.script = {vesk_loopback::WsPause{1h}}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = std::make_unique<vesk_loopback::WsServer>(std::move(c.options));
    asio::io_context io;
    // Upgraded; half an upgrade request; connected with nothing sent.
    websocket::stream<tcp::socket> upgraded(io);
    upgraded.next_layer().connect({asio::ip::make_address("127.0.0.1"), server->port()});
    // Finishing this handshake before the other clients connect makes the upgraded connection the
    // first record, which the wait below relies on.
    upgraded.handshake("127.0.0.1", "/");
    Client half(io, server->port());
    half.send("GET / HTTP/1.1\r\nHo");
    Client silent(io, server->port());
    ASSERT_TRUE(server->wait_until([](const auto& connections) {
      // The size is tested first, so the index is never used on an empty list.
      return connections.size() == 3 && connections[0].upgrade.has_value();
    }));
    server.reset();
    // Reads the TCP socket beneath the websocket stream, so any frames are plain bytes here.
    EXPECT_TRUE(sees_the_end(io, upgraded.next_layer()));
    EXPECT_TRUE(sees_the_end(io, half.socket));
    EXPECT_TRUE(sees_the_end(io, silent.socket));
  }
}

}  // namespace
