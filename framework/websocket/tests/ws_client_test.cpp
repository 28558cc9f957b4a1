/*
 * Runs the WebSocket client against a loopback server that follows a script, echoes, refuses the
 * upgrade or stops reading, and checks both ends of the exchange. The coroutines play the client's
 * part and hand back plain values, such as a Transcript or a list of failure texts, because
 * gtest's ASSERT macros use a plain return, which a coroutine may not contain. The tests pass them
 * to the fixture's run() and assert on the result. What the server saw comes from connections(),
 * after wait_until where the record may still be on its way.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>

#include <fmt/format.h>

#include "framework/runtime/deadline.h"
#include "framework/websocket/tests/ws_test_support.h"

namespace vesk_websocket::testing {
namespace {

using vesk_loopback::WsReceived;
using vesk_loopback::WsServer;
using vesk_loopback::WsServerOptions;
using Kind = WsReceived::Kind;

// Sets the script alone; the other server options keep their defaults and can be changed on the
// returned value.
WsServerOptions scripted(std::vector<vesk_loopback::WsStep> script) {
  WsServerOptions o;
  o.script = std::move(script);
  return o;
}

// Requests are built as named locals: g++ 12 may destroy a temporary inside a co_await expression
// twice.

// What a test saw: every item read until the connection ended, in order.
struct Transcript {
  // Includes the CloseMessage or EndOfStream that ended the reading, so a script of one text and
  // one close gives two items.
  std::vector<Incoming> items;
  // Set when a read fails, and also by connect_and_read_all when the connect itself fails; in that
  // second case items is empty.
  std::optional<WsError> error;
  std::optional<WsError> after_end;  // the read after the end
};

// The request is taken by value so that the coroutine owns it across suspensions. The client is
// only referenced and has to outlive the awaitable.
boost::asio::awaitable<std::expected<WsConnection, WsError>> open(const WsClient& client, ConnectRequest request,
                                                                 std::chrono::milliseconds limit = 5s) {
  co_return co_await client.connect(std::move(request), limit);
}

boost::asio::awaitable<Transcript> read_all(WsConnection& conn) {
  Transcript t;
  for (;;) {
    auto item = co_await conn.read();
    if (!item) {
      t.error = item.error();
      break;
    }
    t.items.push_back(*item);
    // A close and a dropped stream arrive as ordinary items, not as errors, so they have to end
    // the loop explicitly.
    if (std::holds_alternative<CloseMessage>(*item) || std::holds_alternative<EndOfStream>(*item)) break;
  }
  // Reads once more past the end, which lets a test check that a finished connection answers with
  // an error instead of waiting.
  auto again = co_await conn.read();
  if (!again) t.after_end = again.error();
  co_return t;
}

boost::asio::awaitable<Transcript> connect_and_read_all(const WsClient& client, std::string url) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  // A failed connect is put into the same field as a failed read, so callers have one place to
  // look.
  if (!conn) co_return Transcript{{}, conn.error(), std::nullopt};
  co_return co_await read_all(*conn);
}

TEST_F(WsTest, TheUpgradeCarriesTheSubprotocolTheHeadersAndTheTarget) {
  WsServer server(WsServerOptions{});
  const auto c = client();
  ConnectRequest request{server.url("/v1/realtime/transcription?x=1"), "orbent-realtime-v1",
                         {{"authorization", "Bearer tok"}, {"x-murmel-dictation", "eng-7"}}};
  auto conn = run(open(c, request));
  ASSERT_TRUE(conn) << to_string(conn.error());
  EXPECT_EQ(conn->subprotocol(), "orbent-realtime-v1");
  // The server records the upgrade on its own schedule; without this wait the dereference below
  // could meet an empty list or an empty optional.
  ASSERT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].upgrade; }));
  const auto up = *server.connections()[0].upgrade;
  EXPECT_EQ(up.method, "GET");
  EXPECT_EQ(up.target, "/v1/realtime/transcription?x=1");
  EXPECT_EQ(up.header("Sec-WebSocket-Protocol"), "orbent-realtime-v1");
  EXPECT_EQ(up.header("authorization"), "Bearer tok");
  EXPECT_EQ(up.header("x-murmel-dictation"), "eng-7");
  EXPECT_EQ(up.header("host"), fmt::format("127.0.0.1:{}", server.port()));
  EXPECT_EQ(up.header("sec-websocket-version"), "13");
}

TEST_F(WsTest, ABadHeaderOrUrlFailsBeforeAnythingIsSent) {
  WsServer server(WsServerOptions{});
  const auto c = client();
  // One reason for refusal per entry: CR and LF in a value, a NUL in a value, a newline in the
  // subprotocol, a space in a header name, and a scheme that is not ws or wss. The length 10
  // counts the eight characters of "Bearer a", the NUL and the b, so the NUL is really part of the
  // value.
  const ConnectRequest requests[] = {
      {server.url(), std::nullopt, {{"x-murmel-dictation", "eng-7\r\nx-evil: 1"}}},
      {server.url(), std::nullopt, {{"authorization", std::string("Bearer a\0b", 10)}}},
      {server.url(), "orbent\n", {}},
      {server.url(), std::nullopt, {{"bad name", "v"}}},
      {fmt::format("http://127.0.0.1:{}/", server.port()), std::nullopt, {}},
  };
  for (const auto& request : requests) {
    auto conn = run(open(c, request));
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().kind, WsErrorKind::InvalidRequest) << to_string(conn.error());
  }
  // The URLs point at a live server, so an empty list shows that the requests were turned down
  // before a connection was made.
  EXPECT_TRUE(server.connections().empty());
}

TEST_F(WsTest, FramesArriveInOrderWithPingAndPongVisible) {
  WsServer server(scripted({vesk_loopback::WsSendText{"hello"}, vesk_loopback::WsSendBinary{"\x01\x02"},
                            vesk_loopback::WsSendPing{"p"}, vesk_loopback::WsSendPong{"q"},
                            vesk_loopback::WsSendClose{1000, "bye"}}));
  auto t = run(connect_and_read_all(client(), server.url()));
  // A Close frame from the peer is a normal end: it is the fifth item and leaves error empty. Only
  // the read after it fails, with Closed.
  ASSERT_FALSE(t.error) << to_string(*t.error);
  ASSERT_EQ(t.items.size(), 5u);
  EXPECT_EQ(std::get<TextMessage>(t.items[0]).text, "hello");
  EXPECT_EQ(std::get<BinaryMessage>(t.items[1]).bytes, "\x01\x02");
  EXPECT_EQ(std::get<PingMessage>(t.items[2]).payload, "p");
  EXPECT_EQ(std::get<PongMessage>(t.items[3]).payload, "q");
  EXPECT_EQ(std::get<CloseMessage>(t.items[4]).reason, (CloseReason{1000, "bye"}));
  ASSERT_TRUE(t.after_end);
  EXPECT_EQ(t.after_end->kind, WsErrorKind::Closed);
}

TEST_F(WsTest, TheWaysAConnectionEndsAreToldApart) {
  struct Case {
    const char* name;
    vesk_loopback::WsStep last;
    std::optional<CloseReason> reason;  // for a CloseMessage
    bool close_message;
  };
  // A close with a code but no text still has a reason, {1000, ""}, while a close without a
  // payload has none at all. A lost connection gives EndOfStream in place of a CloseMessage.
  const Case cases[] = {
      {"close with reason", vesk_loopback::WsSendClose{4001, "gone"}, CloseReason{4001, "gone"}, true},
      {"close with empty reason", vesk_loopback::WsSendClose{1000, ""}, CloseReason{1000, ""}, true},
      {"close without payload", vesk_loopback::WsSendClose{0, ""}, std::nullopt, true},
      {"dropped", vesk_loopback::WsDropConnection{}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WsServer server(scripted({vesk_loopback::WsSendText{"x"}, c.last}));
    auto t = run(connect_and_read_all(client(), server.url()));
    // Even the dropped connection must not count as a read error.
    ASSERT_FALSE(t.error) << to_string(*t.error);
    ASSERT_EQ(t.items.size(), 2u);
    if (c.close_message) {
      EXPECT_EQ(std::get<CloseMessage>(t.items[1]).reason, c.reason);
    } else {
      EXPECT_TRUE(std::holds_alternative<EndOfStream>(t.items[1]));
    }
  }
}

boost::asio::awaitable<std::vector<std::string>> send_then_close(const WsClient& client, std::string url) {
  std::vector<std::string> failures;
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  if (!conn) co_return std::vector<std::string>{to_string(conn.error())};
  // Collects failures and goes on, so one run reports all the steps that went wrong.
  const auto note = [&](const std::expected<void, vesk_websocket::WsError>& r) {
    if (!r) failures.push_back(to_string(r.error()));
  };
  const auto text = co_await conn->send_text("{\"type\":\"finalize\"}");
  note(text);
  // The explicit length keeps the leading zero byte; built from the bare literal, the string would
  // be empty.
  const auto binary = co_await conn->send_binary(std::string("\x00\x01\xff", 3));
  note(binary);
  const auto ping = co_await conn->ping("k");
  note(ping);
  const auto close = co_await conn->close(1000, "done");
  note(close);
  // The pong to "k" may arrive before or after our Close went out; either way the Close ends it.
  for (;;) {
    auto end = co_await conn->read();
    if (end && std::holds_alternative<PongMessage>(*end)) continue;
    if (!end) failures.push_back("read after close: " + to_string(end.error()));
    else if (!std::holds_alternative<CloseMessage>(*end)) failures.push_back(fmt::format("read after close: item {}", end->index()));
    break;
  }
  const auto late = co_await conn->send_text("late");
  // The value is tested first because error() may only be called on a result that holds none.
  if (late || late.error().kind != WsErrorKind::Closed) failures.push_back("a send after close did not report Closed");
  co_return failures;
}

TEST_F(WsTest, SentFramesAndTheCloseReachTheServer) {
  WsServer server(WsServerOptions{});
  EXPECT_EQ(run(send_then_close(client(), server.url())), std::vector<std::string>{});
  // Waits for the Close, which the client sends last, so the frames before it are already recorded
  // when the list is compared.
  ASSERT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].close; }));
  const auto record = server.connections()[0];
  const std::vector<WsReceived> expected = {
      {Kind::Text, "{\"type\":\"finalize\"}"}, {Kind::Binary, std::string("\x00\x01\xff", 3)}, {Kind::Ping, "k"}};
  // The exact match also shows that the "late" text, sent after the close, never reached the
  // server. The Close is kept in its own field and not in this list.
  EXPECT_EQ(record.received, expected);
  EXPECT_EQ(*record.close, (std::pair<std::uint16_t, std::string>{1000, "done"}));
}

// try_read: nothing, then a ping that came while nobody read, then nothing again, then a message.
boost::asio::awaitable<std::vector<std::string>> peek_steps(const WsClient& client, std::string url) {
  std::vector<std::string> seen;
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  if (!conn) co_return std::vector<std::string>{to_string(conn.error())};
  // There are two layers to open: an empty optional means that nothing has arrived yet, and an
  // expected without a value means that the read failed. Only then does the double dereference
  // reach the item.
  const auto describe = [](const std::optional<std::expected<Incoming, WsError>>& got) -> std::string {
    if (!got) return "nothing";
    if (!*got) return "error";
    if (auto* p = std::get_if<PingMessage>(&**got)) return "ping " + p->payload;
    if (auto* t = std::get_if<TextMessage>(&**got)) return "text " + t->text;
    return "other";
  };
  // Must come before "go" is sent: the server's script waits for a message first, so nothing can
  // have arrived at this point.
  seen.push_back(describe(conn->try_read()));
  co_await conn->send_text("go");
  // Poll without reading until the ping is there.
  std::optional<std::expected<Incoming, WsError>> got;
  // The assignment in the condition keeps the item that ends the loop, since try_read hands it out
  // only once. The sleeps add up to 500 times 5 ms, about 2.5 s; after that got is still empty and
  // is reported as "nothing", which fails the comparison instead of hanging.
  for (int i = 0; i < 500 && !(got = conn->try_read()); ++i) co_await vesk_runtime::sleep_for(5ms);
  seen.push_back(describe(got));
  seen.push_back(describe(conn->try_read()));
  // The server's script waits again before it sends its text, and this message lets it go on.
  co_await conn->send_text("more");
  auto text = co_await conn->read();
  seen.push_back(describe(std::optional(text)));
  co_return seen;
}

TEST_F(WsTest, TryReadLooksWithoutWaiting) {
  WsServer server(scripted({vesk_loopback::WsAwaitMessages{1}, vesk_loopback::WsSendPing{"hb"},
                            vesk_loopback::WsAwaitMessages{2}, vesk_loopback::WsSendText{"t"}}));
  EXPECT_EQ(run(peek_steps(client(), server.url())),
            (std::vector<std::string>{"nothing", "ping hb", "nothing", "text t"}));
  // The client answered the ping by itself, before it sent its next message.
  const std::vector<WsReceived> expected = {{Kind::Text, "go"}, {Kind::Pong, "hb"}, {Kind::Text, "more"}};
  // The pong stands between the two texts although peek_steps never sends one.
  EXPECT_EQ(server.connections().at(0).received, expected);
}

// Returns how many frames came back in order with the right content, or 0 when the connect fails.
boost::asio::awaitable<std::size_t> echo_count(const WsClient& client, std::string url, std::size_t frames) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  if (!conn) co_return 0;
  // One task reads while this one sends: the connection's strand lets both run at once.
  auto reader = [](WsConnection& c, std::size_t n) -> boost::asio::awaitable<std::size_t> {
    std::size_t got = 0;
    while (got < n) {
      auto item = co_await c.read();
      if (!item || !std::holds_alternative<BinaryMessage>(*item)) break;
      // Each payload is its own index, so a lost, repeated or swapped frame ends the count. If
      // frame 7 went missing, the reader would see "8" while got is 7, and would return 7.
      if (std::get<BinaryMessage>(*item).bytes != std::to_string(got)) break;
      ++got;
    }
    co_return got;
  };
  // The reader holds a reference to the connection, which lives in this coroutine. From here on
  // each path has to reach the join below before conn is destroyed, which is why a failed send
  // breaks out of the loop and does not return.
  auto handle = vesk_runtime::Handle::current()->spawn(reader(*conn, frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const auto sent = co_await conn->send_binary(std::to_string(i));
    if (!sent) break;
  }
  auto got = co_await handle.join();
  // A reader task that did not finish normally counts as 0 frames.
  co_return got ? *got : 0;
}

TEST_F(WsTest, SendingAndReadingFromTwoTasksAtOnce) {
  WsServerOptions options;
  options.echo = true;
  WsServer server(options);
  EXPECT_EQ(run(echo_count(client(), server.url(), 300)), 300u);
}

TEST_F(WsTest, ARefusedUpgradeKeepsItsStatusHeadersAndBody) {
  std::string body;
  for (int i = 0; i < 600; ++i) body += "\xc3\xa9";  // 600 characters, 1200 bytes
  // A lone 0xff is not valid UTF-8. It makes the body 1201 bytes long and shows how body and
  // body_text treat bytes that cannot be decoded.
  body += "\xff";
  WsServerOptions options;
  options.refusal = vesk_loopback::WsRefusal{429, body, {{"content-type", "application/json"}, {"retry-after", "3"}}};
  WsServer server(options);
  auto conn = run(open(client(), {server.url(), "orbent-realtime-v1", {}}));
  ASSERT_FALSE(conn);
  ASSERT_EQ(conn.error().kind, WsErrorKind::Refused);
  ASSERT_TRUE(conn.error().refused);
  const auto& refused = *conn.error().refused;
  EXPECT_EQ(refused.status, 429);
  // The stored body is the raw bytes, with the invalid one unchanged.
  EXPECT_EQ(refused.body, body);
  std::string first500;
  for (int i = 0; i < 500; ++i) first500 += "\xc3\xa9";
  // The limit counts characters, not bytes: 500 characters here are 1000 bytes, and no character
  // is cut in half.
  EXPECT_EQ(refused.body_text(500), first500);
  // Character 601 is the invalid byte, which comes out as U+FFFD. The expected text is the first
  // 500 characters, then 200 bytes copied from offset 1000 of the body (characters 501 to 600),
  // then the three bytes of U+FFFD. The string of zeros is only room for replace to fill.
  EXPECT_EQ(refused.body_text(601), first500 + std::string(100 * 2, '\0').replace(0, 200, body.substr(1000, 200)) +
                                        "\xef\xbf\xbd");
  bool retry_after = false;
  // Searches the whole list, because the server may add headers of its own and their order is not
  // part of the check.
  for (const auto& [name, value] : refused.headers) retry_after |= name == "retry-after" && value == "3";
  EXPECT_TRUE(retry_after);
}

TEST_F(WsTest, ARefusalWithABodyPastTheLimitKeepsItsStatusAndHeadersAndTheBodysStart) {
  // 9 MiB, one more than the 8 MiB the client keeps of a refusal's body.
  std::string body(9 << 20, 'b');
  // Makes the beginning differ from the rest. In a body of nothing but b, keeping the wrong 8 MiB
  // would go unnoticed.
  body.replace(0, 5, "start");
  WsServerOptions options;
  options.refusal = vesk_loopback::WsRefusal{403, body, {{"retry-after", "7"}}};
  WsServer server(options);
  auto conn = run(open(client(), {server.url(), std::nullopt, {}}));
  ASSERT_FALSE(conn);
  ASSERT_EQ(conn.error().kind, WsErrorKind::Refused) << to_string(conn.error());
  ASSERT_TRUE(conn.error().refused);
  const auto& refused = *conn.error().refused;
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body.size(), 8u << 20);
  // Gives the offset of the first differing byte. When all 8388608 kept bytes match, the search
  // stops at the end of the kept body, so the offset equals its size.
  const auto differs = std::mismatch(refused.body.begin(), refused.body.end(), body.begin()).first - refused.body.begin();
  EXPECT_EQ(differs, 8 << 20) << "the kept body differs from the sent one from this byte on: " << refused.body.substr(0, 40);
  bool retry_after = false;
  for (const auto& [name, value] : refused.headers) retry_after |= name == "retry-after" && value == "7";
  EXPECT_TRUE(retry_after);
}

TEST_F(WsTest, AnUnansweredUpgradeTimesOutAndARefusedPortFailsToConnect) {
  boost::asio::io_context io;
  // Port 0 lets the system choose a free port. The listening socket completes the TCP handshake
  // without an accept, so the client gets as far as the upgrade and then waits for an answer that
  // never comes.
  boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});  // never accepts
  const auto silent_port = silent.local_endpoint().port();
  boost::asio::ip::tcp::acceptor closed(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto closed_port = closed.local_endpoint().port();
  // Nobody listens on this port any more, so a connect to it is refused at once, unlike the silent
  // one.
  closed.close();

  const auto c = client();
  // Replaces the default limit of 5 s, and the same 200 ms has to show up in the message below.
  auto timed_out = run(open(c, {fmt::format("ws://127.0.0.1:{}/", silent_port), std::nullopt, {}}, 200ms));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, WsErrorKind::Timeout) << to_string(timed_out.error());
  EXPECT_EQ(to_string(timed_out.error()), "not connected within 200 ms");

  auto refused = run(open(c, {fmt::format("ws://127.0.0.1:{}/", closed_port), std::nullopt, {}}));
  ASSERT_FALSE(refused);
  // A refused TCP connect is of kind Connect; Refused is for a server that answered the upgrade
  // with an HTTP status.
  EXPECT_EQ(refused.error().kind, WsErrorKind::Connect);
  EXPECT_EQ(to_string(refused.error()), "Connection refused");
}

TEST_F(WsTest, TlsVerifiesThePeerAndTheHostName) {
  const auto& ca = vesk_loopback::test_ca();
  struct Case {
    const char* name;
    const vesk_loopback::CertifiedKey* cert;
    const char* host;
    bool trust_test_ca;
    const char* failure;  // nullptr: accepted
  };
  // Addresses and names are matched separately during verification and fail with different texts,
  // so the good and the wrong-host certificates are each tried both ways. The last case uses a
  // good certificate and withholds only the trust in its issuer.
  const Case cases[] = {
      {"test CA, address", &ca.server, "127.0.0.1", true, nullptr},
      {"test CA, name", &ca.server, "localhost", true, nullptr},
      {"self-signed", &ca.self_signed, "127.0.0.1", true, "certificate verify failed"},
      {"wrong host name", &ca.wrong_host, "127.0.0.1", true, "IP address mismatch"},
      {"wrong host name, by name", &ca.wrong_host, "localhost", true, "hostname mismatch"},
      {"CA not injected", &ca.server, "127.0.0.1", false, "unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = scripted({vesk_loopback::WsSendText{"secure"}, vesk_loopback::WsSendClose{1000, ""}});
    options.tls = vesk_loopback::WsTls{c.cert->cert_pem, c.cert->key_pem};
    WsServer server(options);
    auto t = run(connect_and_read_all(client(c.trust_test_ca, !c.trust_test_ca), server.url("/", c.host)));
    if (!c.failure) {
      // Fails only when nothing was read. An error that follows the text is let through, since the
      // certificate had been accepted by then.
      ASSERT_FALSE(t.error && t.items.empty()) << to_string(*t.error);
      ASSERT_FALSE(t.items.empty());
      EXPECT_EQ(std::get<TextMessage>(t.items[0]).text, "secure");
    } else {
      ASSERT_TRUE(t.error);
      EXPECT_EQ(t.error->kind, WsErrorKind::Connect);
      EXPECT_NE(t.error->message.find(c.failure), std::string::npos) << t.error->message;
      // The server may or may not have recorded the TCP connection, but it must not have seen an
      // upgrade: the handshake failed before the request and its headers were sent.
      EXPECT_TRUE(server.connections().empty() || !server.connections()[0].upgrade);
    }
  }
}

// Sends large frames to a server that has stopped reading until a send waits past the limit.
boost::asio::awaitable<int> send_until_stuck(const WsClient& client, std::string url) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  // Results below zero are failures: -1 when the connect fails, -2 when a send ends in an error,
  // -3 when no send ever had to wait. Otherwise the result is the number of frames sent before one
  // got stuck.
  if (!conn) co_return -1;
  // 1 MiB per frame, up to 512 MiB in all, far more than the socket buffers on both sides are
  // expected to take in.
  const std::string frame(1 << 20, 'a');
  for (int i = 0; i < 512; ++i) {
    // The outer result tells whether the deadline passed, the inner one whether the send itself
    // worked.
    auto sent = co_await vesk_runtime::with_timeout(300ms, conn->send_binary(frame));
    if (!sent) co_return i;  // waiting for room: the deadline cancelled the send
    if (!*sent) co_return -2;
  }
  co_return -3;
}

TEST_F(WsTest, ASendWaitsWhileThePeerDoesNotReadAndCanBeCancelled) {
  WsServerOptions options;
  options.stop_reading = true;
  WsServer server(options);
  const int sent_before_stuck = run(send_until_stuck(client(), server.url()));
  // Zero is a valid answer, as the very first frame may already get stuck; this check only rules
  // out the negative codes.
  EXPECT_GE(sent_before_stuck, 0);
  EXPECT_LT(sent_before_stuck, 512);
}

boost::asio::awaitable<bool> connect_and_drop(const WsClient& client, std::string url) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  // The connection is a local that nobody closes, so its destructor ends it when the coroutine
  // finishes.
  co_return conn.has_value();
}

TEST_F(WsTest, DroppingAConnectionEndsItAtTheServer) {
  WsServer server(WsServerOptions{});
  ASSERT_TRUE(run(connect_and_drop(client(), server.url())));
  ASSERT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].ended; }));
  EXPECT_FALSE(server.connections()[0].close);  // no Close frame: dropped, not closed
}

// The peer reads one frame and hangs up at once. Whether the client's reader meets that end
// before the write's own completion runs is chance; either way the frame went out whole, so the
// send succeeds and the end is the reader's to report.
boost::asio::awaitable<std::vector<std::string>> send_to_a_peer_that_hangs_up(const WsClient& client,
                                                                              std::string url, int rounds) {
  std::vector<std::string> failures;
  for (int i = 0; i < rounds; ++i) {
    // Copies the URL, unlike the other helpers, because the next round needs it again.
    ConnectRequest request{url, std::nullopt, {}};
    auto conn = co_await client.connect(std::move(request), 5s);
    if (!conn) co_return std::vector<std::string>{to_string(conn.error())};
    const auto sent = co_await conn->send_text("{\"type\":\"session.start\"}");
    if (!sent) {
      // Goes on to the read even after a failed send, so a round can report both halves.
      failures.push_back(fmt::format("round {}: {}", i, to_string(sent.error())));
    }
    auto end = co_await conn->read();
    if (!end || !std::holds_alternative<EndOfStream>(*end)) failures.push_back(fmt::format("round {}: no end", i));
  }
  co_return failures;
}

TEST_F(WsTest, AFrameThatWentOutBeforeThePeerHungUpWasSent) {
  // The single server plays this script for each of the 40 connections. Many rounds are needed
  // because the order of the two events differs from run to run.
  WsServer server(scripted({vesk_loopback::WsAwaitMessages{1}, vesk_loopback::WsDropConnection{}}));
  EXPECT_EQ(run(send_to_a_peer_that_hangs_up(client(), server.url(), 40)), std::vector<std::string>{});
}


// A peer that sends a Close frame or a bad frame and then keeps the socket open: read() reports
// what was read at once, a send meanwhile does not wait for the peer, and the connection is
// dropped once the close limit has passed.
struct HeldOpen {
  WsConnection connection;  // kept, so that only the client's own limit can end it
  // In a returned HeldOpen exactly one of item and error is set, depending on how the first read
  // went.
  std::optional<Incoming> item;
  std::optional<WsError> error;
  bool send_failed = false;
};

boost::asio::awaitable<std::optional<HeldOpen>> read_from_a_peer_that_holds_on(const WsClient& client,
                                                                              std::string url) {
  ConnectRequest request{std::move(url), std::nullopt, {}};
  auto conn = co_await client.connect(std::move(request), 5s);
  // An empty result means a failed connect or, further down, a read or send that outlasted its
  // guard. The test treats them alike, as no HeldOpen to inspect.
  if (!conn) co_return std::nullopt;
  HeldOpen out;
  // The guard only turns a hang into a failure; the close limit is far shorter.
  auto read = [](WsConnection& c) -> boost::asio::awaitable<std::expected<Incoming, WsError>> {
    co_return co_await c.read();
  };
  auto got = co_await vesk_runtime::with_timeout(30s, read(*conn));
  if (!got) co_return std::nullopt;
  // The outer value only says that the guard did not expire; the read's own outcome is one level
  // further in.
  if (*got) {
    out.item = **got;
  } else {
    out.error = got->error();
  }
  auto send = [](WsConnection& c) -> boost::asio::awaitable<std::expected<void, WsError>> {
    co_return co_await c.send_text("late");
  };
  auto sent = co_await vesk_runtime::with_timeout(30s, send(*conn));
  if (!sent) co_return std::nullopt;
  // The send is expected to fail, and to do so promptly. A send still waiting after 30 s would
  // have left through the return above.
  out.send_failed = !*sent;
  // Comes last because the read and the send use *conn. Without the move the connection would be
  // destroyed at the end of this coroutine, and the server would see that drop instead of the one
  // made by the close limit.
  out.connection = std::move(*conn);
  co_return out;
}

TEST_F(WsTest, APeerThatHoldsTheSocketAfterACloseOrABadFrameCostsOnlyTheCloseLimit) {
  struct Case {
    const char* name;
    std::string frame;
    std::optional<CloseReason> close;  // expected Close frame, else a read error
    const char* error_part;
  };
  // The first frame's literal is split before "bye" because b and e are hex digits and would be
  // taken into the \xe8 escape. The lengths, 7 and 4, are given since the frames are raw bytes,
  // not C strings.
  const Case cases[] = {
      {"close 1000 bye", std::string("\x88\x05\x03\xe8"
                                     "bye",
                                     7),
       CloseReason{1000, "bye"}, nullptr},
      {"text frame with RSV1", std::string("\xc1\x02hi", 4), std::nullopt, "reserved bits"},
  };
  ClientOptions options;
  // The times have to stay in this order: the 300 ms limit under test, the 30 s guards and final
  // wait, then the server's lifetime of 60 s.
  options.close_limit = 300ms;
  const auto c = WsClient::create(options).value();
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto server_options = scripted({vesk_loopback::WsSendRaw{tc.frame}, vesk_loopback::WsHoldUntilDropped{}});
    // The server reads nothing more, so it cannot react to anything the client sends after the bad
    // frame or the close.
    server_options.stop_reading = true;
    // Longer than the 30 s wait at the end of the loop, so the server's own expiry cannot pass for
    // the client's drop.
    server_options.lifetime = 60s;
    WsServer server(server_options);
    auto held = run(read_from_a_peer_that_holds_on(c, server.url()));
    ASSERT_TRUE(held) << "the read or the send waited for the peer";
    if (tc.close) {
      ASSERT_TRUE(held->item);
      ASSERT_TRUE(std::holds_alternative<CloseMessage>(*held->item));
      EXPECT_EQ(std::get<CloseMessage>(*held->item).reason, tc.close);
    } else {
      ASSERT_TRUE(held->error);
      // A malformed frame is a Read error, told apart from a close by the peer and from a lost
      // connection.
      EXPECT_EQ(held->error->kind, WsErrorKind::Read);
      EXPECT_NE(held->error->message.find(tc.error_part), std::string::npos) << held->error->message;
    }
    // Holds for both cases: after a received Close or a bad frame the connection takes no more
    // messages, even though the socket is still open.
    EXPECT_TRUE(held->send_failed);
    // The peer never ends TCP: the client drops the connection once the close limit has passed.
    EXPECT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].ended; }, 30s));
  }
}

TEST_F(WsTest, AnAnswerNamingASubprotocolOrAnExtensionNotOfferedFailsTheUpgrade) {
  struct Case {
    const char* name;
    std::optional<std::string> offered;  // in the request's own field
    std::vector<Header> headers;         // or as a header
    std::optional<std::string> answered_subprotocol;
    vesk_loopback::HeaderList answer_headers;
    const char* failure;  // nullptr: accepted
  };
  // The first case leaves the answer to the server, which is expected to pick the one subprotocol
  // offered. The second offers a list through a plain header, so the client has to look for the
  // answer among the comma-separated names there too. The remaining three name something that was
  // never offered.
  const Case cases[] = {
      {"subprotocol offered", "orbent-realtime-v1", {}, std::nullopt, {}, nullptr},
      {"subprotocol offered as a header", std::nullopt, {{"sec-websocket-protocol", "a, orbent-realtime-v1"}},
       "orbent-realtime-v1", {}, nullptr},
      {"another subprotocol", "orbent-realtime-v1", {}, "evil-proto", {},
       "the server chose the subprotocol `evil-proto`, which was not offered"},
      {"a subprotocol when none was offered", std::nullopt, {}, "evil-proto", {},
       "the server chose the subprotocol `evil-proto`, which was not offered"},
      {"an extension", std::nullopt, {}, std::nullopt, {{"Sec-WebSocket-Extensions", "permessage-deflate"}},
       "the server answered with the extension `permessage-deflate`, which was not offered"},
  };
  const auto c = client();
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    WsServerOptions options = scripted({vesk_loopback::WsSendText{"frame"}});
    options.subprotocol = tc.answered_subprotocol;
    options.answer_headers = tc.answer_headers;
    WsServer server(options);
    auto conn = run(open(c, {server.url(), tc.offered, tc.headers}));
    if (!tc.failure) {
      ASSERT_TRUE(conn) << to_string(conn.error());
      EXPECT_EQ(conn->subprotocol(), "orbent-realtime-v1");
      // The accepted connection is still held by conn, so the check below that it has ended
      // applies only to the failures.
      continue;
    }
    ASSERT_FALSE(conn);
    // The server did agree to the upgrade, so this is not Refused: it is the client that rejects
    // the answer.
    EXPECT_EQ(conn.error().kind, WsErrorKind::Connect);
    EXPECT_EQ(to_string(conn.error()), tc.failure);
    // The connection the server answered is not kept.
    EXPECT_TRUE(server.wait_until([](const auto& cs) { return !cs.empty() && cs[0].ended; }));
  }
}

}  // namespace
}  // namespace vesk_websocket::testing
