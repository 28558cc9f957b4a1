// Aborts that race the work a connection does on its own strand: the caller's task and the
// strand's coroutine end in either order, many times over.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "framework/websocket/tests/ws_test_support.h"

namespace vesk_websocket::testing {
namespace {

using vesk_loopback::WsServer;
using vesk_loopback::WsServerOptions;

boost::asio::awaitable<std::expected<WsConnection, WsError>> connect_to(const WsClient* client, std::string url) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto connected = co_await client->connect(std::move(request), 5s);
  co_return connected;
}

boost::asio::awaitable<bool> send_one(WsConnection* conn, int i) {
  auto sent = co_await conn->send_text(std::to_string(i));
  co_return sent.has_value();
}

boost::asio::awaitable<bool> ping_one(WsConnection* conn) {
  auto sent = co_await conn->ping("p");
  co_return sent.has_value();
}

boost::asio::awaitable<bool> read_one(WsConnection* conn) {
  auto item = co_await conn->read();
  co_return item.has_value();
}

// Sends "end" and reads until its echo: the connection still carries frames both ways.
boost::asio::awaitable<bool> echo_of_end(WsConnection* conn) {
  auto sent = co_await conn->send_text("end");
  if (!sent) co_return false;
  for (;;) {
    auto item = co_await conn->read();
    if (!item) co_return false;
    auto* text = std::get_if<TextMessage>(&*item);
    if (text != nullptr && text->text == "end") co_return true;
  }
}

TEST_F(WsTest, AbortsRacingTheStrandsWorkLeaveTheConnectionWhole) {
  WsServerOptions options;
  options.echo = true;
  WsServer server(options);
  const auto c = client();
  auto conn = run(connect_to(&c, server.url()));
  ASSERT_TRUE(conn) << to_string(conn.error());
  // Each round aborts a send, a ping and a read at different points: before the strand takes the
  // work, while it waits for its turn, or just as the strand completes it.
  constexpr int rounds = 300;
  for (int i = 0; i < rounds; ++i) {
    auto send = runtime_.spawn(send_one(&*conn, i));
    auto ping = runtime_.spawn(ping_one(&*conn));
    auto read = runtime_.spawn(read_one(&*conn));
    if (i % 2 == 0) send.abort();
    ping.abort();
    read.abort();
    (void)send.join_blocking();
    (void)ping.join_blocking();
    (void)read.join_blocking();
  }
  EXPECT_TRUE(run(echo_of_end(&*conn)));
}

TEST_F(WsTest, AConnectAbortedAtAnyPointEndsAndLeavesNoConnectionBehind) {
  WsServer server(WsServerOptions{});
  const auto c = client();
  constexpr int rounds = 50;
  for (int i = 0; i < rounds; ++i) {
    auto connecting = runtime_.spawn(connect_to(&c, server.url()));
    connecting.abort();
    auto out = connecting.join_blocking();
    // Aborted before it finished: cancelled. Finished first: a connection the handle now drops.
    if (!out) {
      EXPECT_TRUE(out.error().is_cancelled());
    }
  }
  // Every connection the server saw is over: none was left open without an owner.
  EXPECT_TRUE(server.wait_until([](const auto& cs) {
    for (const auto& r : cs) {
      if (!r.ended) return false;
    }
    return true;
  }));
}

}  // namespace
}  // namespace vesk_websocket::testing
