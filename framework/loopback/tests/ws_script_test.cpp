// Script steps that wait on what the client sent.
#include "framework/loopback/ws_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using vesk_loopback::WsReceived;

TEST(WsScript, AwaitingATextLetsAnyNumberOfOtherMessagesGoByFirst) {
  // A count of 0 is met at once, so the text alone decides when "done" is sent.
  vesk_loopback::WsServer server({.script = {vesk_loopback::WsAwaitMessages{0, "finalize"},
                                             vesk_loopback::WsSendText{"done"}}});
  asio::io_context io;
  websocket::stream<tcp::socket> client(io);
  client.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
  client.handshake("127.0.0.1", "/");
  client.text(true);
  client.write(asio::buffer(std::string("start")));
  client.binary(true);
  // Contains the awaited word, but binary messages are not searched, so the script keeps waiting.
  client.write(asio::buffer(std::string("finalize, but as audio")));
  client.text(true);
  // The awaited text is matched as a substring, so "finalize" is found inside this JSON and
  // releases the script.
  client.write(asio::buffer(std::string(R"({"type":"finalize"})")));

  beast::flat_buffer reply;
  client.read(reply);
  EXPECT_EQ(beast::buffers_to_string(reply.data()), "done");
  // The answer left only once the text had been received.
  const auto received = server.connections().at(0).received;
  // All three are present by the time the reply arrives, because the server records a message
  // before it wakes the script.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].kind, WsReceived::Kind::Binary);
  EXPECT_EQ(received[2], (WsReceived{WsReceived::Kind::Text, R"({"type":"finalize"})"}));
}

}  // namespace
