/*
 * Checks the two input checks that need no connection, parse_ws_url and header_problem, with
 * tables of cases. Both report a problem as a value: the URL parser through its error text, the
 * header check through an optional that is empty when the header is fine.
 */
#include <gtest/gtest.h>

#include "framework/websocket/header_check.h"
#include "framework/websocket/ws_url.h"

namespace vesk_websocket {
namespace {

TEST(WsUrl, TakesApartWsAndWssUrls) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    std::uint16_t port;
    const char* target;
    const char* host_header;
  };
  // The port falls back to 80 for ws and 443 for wss. host_header leaves out a port equal to that
  // default even when the URL spells it, so wss with :443 gives plain example.com, while 8443
  // stays. IPv6 brackets are dropped from host but kept in host_header, and a fragment never
  // reaches the target.
  const Case cases[] = {
      {"ws://example.com", false, "example.com", 80, "/", "example.com"},
      {"wss://example.com/v1/realtime/transcription", true, "example.com", 443, "/v1/realtime/transcription",
       "example.com"},
      {"WSS://Example.com:8443/a?b=c%20d", true, "Example.com", 8443, "/a?b=c%20d", "Example.com:8443"},
      {"ws://127.0.0.1:9000/x", false, "127.0.0.1", 9000, "/x", "127.0.0.1:9000"},
      {"ws://[::1]:9000/", false, "::1", 9000, "/", "[::1]:9000"},
      {"wss://example.com:443/", true, "example.com", 443, "/", "example.com"},
      {"ws://example.com/#fragment", false, "example.com", 80, "/", "example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto t = parse_ws_url(c.url);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->secure, c.secure);
    EXPECT_EQ(t->host, c.host);
    EXPECT_EQ(t->port, c.port);
    EXPECT_EQ(t->target, c.target);
    EXPECT_EQ(t->host_header, c.host_header);
  }
}

TEST(WsUrl, RefusesWhatCannotBeConnectedTo) {
  // Port 0 and 70000 fall outside 1 to 65535, and a space is refused in the host as well as in the
  // target.
  for (const char* url : {"http://example.com/", "example.com/path", "ws:///path", "ws://example.com:0/",
                          "ws://example.com:70000/", "ws://exa mple.com/", "", "ws://host/a b"}) {
    SCOPED_TRACE(url);
    auto t = parse_ws_url(url);
    ASSERT_FALSE(t);
    EXPECT_NE(t.error().find("invalid WebSocket URL `"), std::string::npos) << t.error();
  }
}

TEST(HeaderCheck, ControlCharactersInValuesAndBadNamesAreRefused) {
  struct Case {
    std::string name;
    std::string value;
    bool ok;
  };
  // The NUL case passes its length, 3, because a plain literal would end at the NUL and test only
  // "a". An empty value and bytes above 0x7f pass, but an empty name does not.
  const Case cases[] = {
      {"authorization", "Bearer abc.DEF-123", true},
      {"x-murmel-dictation", "engine-7-42", true},
      {"x-empty", "", true},
      {"x-utf8", "caf\xc3\xa9", true},
      {"x-cr", "a\rb", false},
      {"x-lf", "a\nx-injected: 1", false},
      {"x-crlf", "a\r\n", false},
      {"x-nul", std::string("a\0b", 3), false},
      {"x-bell", "a\x07", false},
      {"x-tab", "a\tb", false},
      {"x-del", "a\x7f", false},
      {"", "v", false},
      {"bad name", "v", false},
      {"bad:name", "v", false},
      {"bad\r\nname", "v", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!header_problem(c.name, c.value).has_value(), c.ok);
  }
}

TEST(HeaderCheck, TheProblemNamesTheHeaderButNeverShowsTheValue) {
  auto problem = header_problem("authorization", "Bearer secret\r\n");
  ASSERT_TRUE(problem);
  // Comparing the whole text, not a part of it, proves that the token appears nowhere in the
  // message.
  EXPECT_EQ(*problem,
            "the value of header `authorization` holds a control character; remove CR, LF, NUL and other control "
            "characters");
}

}  // namespace
}  // namespace vesk_websocket
