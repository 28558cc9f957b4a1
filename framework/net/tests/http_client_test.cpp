/*
 * Drives HttpClient end to end: coroutines on a real runtime send requests to loopback servers,
 * block_on hands the outcome to the test thread, and the test compares it with the requests and
 * connections the server recorded. `exchange` is the common path, folding head, body and failure
 * into one struct; the other coroutines stop early, wait to be aborted or reuse a response.
 * Fixture tests get a runtime each and make clients on it, while the lifetime and shutdown tests
 * build their own because they end it midway. Server state changes on other threads, so tests wait
 * for a condition where no finished exchange guarantees it.
 */
#include "framework/net/http_client.h"

#include "framework/loopback/http_server.h"
#include "framework/net/header_check.h"
#include "framework/net/tls.h"
#include "framework/runtime/deadline.h"
#include "framework/testing/eventually.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_loopback::HttpChunk;
using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;
using vesk_loopback::HttpServerOptions;
using vesk_net::HttpClient;
using vesk_net::HttpClientOptions;
using vesk_net::HttpError;
using vesk_net::HttpErrorKind;
using vesk_net::HttpRequest;

// gtest builds a new Fixture for each test, so no runtime, driver or pool carries over. A runtime
// that does not start throws here, so a test body never runs with `runtime` empty.
struct Fixture : ::testing::Test {
  Fixture() {
    vesk_net::install_tls_provider();
    auto rt = vesk_runtime::Runtime::start();
    if (!rt) throw std::runtime_error(rt.error());
    runtime.emplace(std::move(*rt));
  }
  // Every call makes a client with its own pool and driver. Tests about reuse call it once and
  // keep the pointer; tests that need a client with no past call it again.
  std::shared_ptr<HttpClient> client(HttpClientOptions options = {}) {
    auto c = HttpClient::create(runtime->handle(), std::move(options));
    if (!c) throw std::runtime_error(c.error());
    return *c;
  }
  // A member outlives the test body's locals, so servers and client pointers held there go before
  // the runtime does.
  std::optional<vesk_runtime::Runtime> runtime;
};

// The whole exchange: status, body, or the error.
struct Exchange {
  // Stays 0 when no head arrived. After a failure in the body, the status, version and headers are
  // set together with `error`, so a test can tell the two apart.
  unsigned status = 0;
  std::string body;
  std::optional<HttpError> error;
  std::string version;
  std::vector<vesk_net::Header> headers;
};

// Client and request are taken by value: the coroutine's frame then owns them across each
// suspension, even when the caller passed temporaries.
asio::awaitable<Exchange> exchange(std::shared_ptr<HttpClient> client, HttpRequest request) {
  Exchange out;
  auto response = co_await client->send(std::move(request));
  if (!response) {
    out.error = response.error();
    co_return out;
  }
  // The head is copied before the body is read, so it survives a failure of read_all.
  out.status = response->status();
  out.version = response->http_version();
  out.headers = response->headers();
  auto body = co_await response->read_all();
  if (body) {
    out.body = *body;
  } else {
    out.error = body.error();
  }
  co_return out;
}

using HttpClientTest = Fixture;

TEST_F(HttpClientTest, GetAndPostReachTheServerAsSent) {
  // The replies are handed out in order, one for each request.
  HttpServer server({.replies = {HttpReply{.status = 200, .headers = {{"X-Reply", "yes"}}, .body = "hello"},
                                 HttpReply{.status = 201, .body = "{\"ok\":true}"}}});
  auto c = client();
  auto get = HttpRequest::get(server.url("/v1/models"));
  get.headers.push_back({"authorization", "Bearer abc"});
  // value() unwraps only how the task itself ended, for instance cancelled. An HTTP failure is a
  // normal result and sits in `error`.
  auto first = runtime->block_on(exchange(c, get)).value();
  EXPECT_FALSE(first.error);
  EXPECT_EQ(first.status, 200u);
  EXPECT_EQ(first.body, "hello");
  // The client's default is HTTP/2 only over TLS, so a plain http URL stays on HTTP/1.1.
  EXPECT_EQ(first.version, "1.1");

  auto second = runtime->block_on(exchange(c, HttpRequest::post_json(server.url("/v1/responses"), "{\"a\":1}"))).value();
  EXPECT_EQ(second.status, 201u);
  EXPECT_EQ(second.body, "{\"ok\":true}");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v1/models");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer abc");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].header("content-type"), "application/json");
  EXPECT_EQ(requests[1].body, "{\"a\":1}");
  // With no Expect field the body follows the head at once, without waiting for an interim answer
  // from the server.
  EXPECT_EQ(requests[1].header("expect"), std::nullopt);
  EXPECT_EQ(requests[1].connection, requests[0].connection) << "the pooled connection is reused";
}

// The request head's fields and their order: libcurl's own first, then the caller's, and a caller's
// User-Agent or Accept replaces the default.
TEST_F(HttpClientTest, RequestHeadsKeepTheirFieldsAndOrder) {
  struct Case {
    std::string user_agent;
    HttpRequest request;
    std::vector<std::string> expected;  // every field but Host, in the order received
  };
  // Takes the request by value and adds the fields behind those it already has, as post_json's
  // content type must stay in front.
  auto with = [](HttpRequest r, std::vector<vesk_net::Header> headers) {
    r.headers.insert(r.headers.end(), headers.begin(), headers.end());
    return r;
  };
  HttpServer server({.replies = {HttpReply{.body = "ok"}}});
  const auto url = server.url("/h");
  // A caller's field displaces libcurl's default whatever the case of its name, and moves to the
  // caller's place in the order: with "user-agent: other" the default Accept comes first.
  // Content-Length comes after the caller's fields.
  const std::vector<Case> cases = {
      {"murmel", HttpRequest::get(url), {"User-Agent: murmel", "Accept: */*"}},
      {"", HttpRequest::get(url), {"Accept: */*"}},
      {"murmel", with(HttpRequest::get(url), {{"x-one", "1"}, {"accept", "text/plain"}}),
       {"User-Agent: murmel", "x-one: 1", "accept: text/plain"}},
      {"murmel", with(HttpRequest::get(url), {{"user-agent", "other"}, {"x-two", ""}}),
       {"Accept: */*", "user-agent: other", "x-two: "}},
      {"murmel", HttpRequest::post_json(url, "{}"),
       {"User-Agent: murmel", "Accept: */*", "content-type: application/json", "Content-Length: 2"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The user agent belongs to the client, not the request, so each case needs a client of its
    // own. The server is shared, hence the count of i + 1 below.
    auto c = client(HttpClientOptions{.user_agent = cases[i].user_agent});
    auto result = runtime->block_on(exchange(c, cases[i].request)).value();
    ASSERT_FALSE(result.error) << i;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), i + 1);
    std::vector<std::string> fields;
    for (const auto& [name, value] : requests.back().headers) {
      // Host is left out because it names the server's port, which the table cannot know.
      if (name != "Host") fields.push_back(name + ": " + value);
    }
    EXPECT_EQ(fields, cases[i].expected) << i;
  }
}

// Transfers on reused easy handles: a kept connection serves the next request, one that the
// server ends is replaced (its socket's number usually comes back for the new one), and large
// bodies make requests wait to write in between.
TEST_F(HttpClientTest, RequestsGoOnAcrossKeptClosedAndReopenedConnections) {
  HttpServer server({.replies = {HttpReply{.body = "one"}, HttpReply{.body = "two", .close_connection = true},
                                 HttpReply{.body = "three"}, HttpReply{.body = std::string(1 << 20, 'b')},
                                 HttpReply{.body = "five", .close_connection = true}, HttpReply{.body = "six"}}});
  auto c = client({.request_timeout = 10s});  // a lost socket event fails instead of hanging
  const std::string upload(4 << 20, 'u');
  // `connection` is the server's index of the connection that carried the request. The answers to
  // /2 and /5 close theirs, so the index rises just after them: 0, 0, 1, 1, 1, 2, 2. The last
  // reply repeats, so /7 also gets "six", 3 bytes.
  struct Step {
    HttpRequest request;
    std::size_t body_size;
    std::size_t connection;
  } steps[] = {
      {HttpRequest::get(server.url("/1")), 3, 0},
      {HttpRequest::get(server.url("/2")), 3, 0},
      {HttpRequest::post_json(server.url("/3"), upload), 5, 1},
      {HttpRequest::get(server.url("/4")), 1 << 20, 1},
      {HttpRequest::post_json(server.url("/5"), upload), 4, 1},
      {HttpRequest::get(server.url("/6")), 3, 2},
      {HttpRequest::get(server.url("/7")), 3, 2},
  };
  for (auto& step : steps) {
    SCOPED_TRACE(step.request.url);
    auto out = runtime->block_on(exchange(c, step.request)).value();
    ASSERT_FALSE(out.error) << out.error->message;
    EXPECT_EQ(out.status, 200u);
    EXPECT_EQ(out.body.size(), step.body_size);
  }
  // Read once after the loop, when all seven exchanges are over, so entry i belongs to step i.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(steps));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].connection, steps[i].connection) << requests[i].target;
  }
  // Both 4 MiB uploads arrive in full, the first on a new connection and the second on one that
  // has just carried a 1 MiB answer.
  EXPECT_EQ(requests[2].body.size(), upload.size());
  EXPECT_EQ(requests[4].body.size(), upload.size());
}

// A handle kept from one request (its client's options left set) sends the next request exactly as
// a new handle would, whatever the request before it was: a body, a form, HEAD, a custom method,
// fields of its own, or a failure.
TEST_F(HttpClientTest, AKeptHandleSendsTheNextRequestAsANewOneWould) {
  // Two servers keep two separate records, so entry i of one can be held against entry i of the
  // other.
  HttpServer kept_server;
  HttpServer fresh_server;
  auto with = [](HttpRequest r, std::vector<vesk_net::Header> headers) {
    r.headers.insert(r.headers.end(), headers.begin(), headers.end());
    return r;
  };
  auto method = [](std::string m, HttpRequest r) {
    r.method = std::move(m);
    return r;
  };
  using Make = std::function<HttpRequest(const HttpServer&)>;
  // Each step is a function of the server, so the same request can be built for both. The order
  // matters: a request that sets something special is followed by a plain one, where a leftover
  // body, method or header would show.
  const std::vector<Make> steps = {
      [&](const HttpServer& s) { return HttpRequest::post_json(s.url("/json"), "{\"a\":1}"); },
      [&](const HttpServer& s) { return HttpRequest::get(s.url("/after-json")); },
      [&](const HttpServer& s) { return method("HEAD", HttpRequest::get(s.url("/head"))); },
      [&](const HttpServer& s) { return HttpRequest::get(s.url("/after-head")); },
      [&](const HttpServer& s) { return method("DELETE", HttpRequest::get(s.url("/delete"))); },
      [&](const HttpServer& s) {
        return HttpRequest::post_multipart(s.url("/form"), vesk_net::Multipart{{{.name = "model", .data = "m"}}});
      },
      [&](const HttpServer& s) { return method("DELETE", HttpRequest::get(s.url("/after-form"))); },
      [&](const HttpServer&) { return HttpRequest::get("http://127.0.0.1:1/refused"); },
      [&](const HttpServer& s) {
        auto put = with(method("PUT", HttpRequest::get(s.url("/put"))), {{"content-type", "text/plain"}, {"x-one", "1"}});
        put.body = std::string("raw");
        return put;
      },
      [&](const HttpServer& s) { return HttpRequest::get(s.url("/after-put")); },
      [&](const HttpServer& s) { return HttpRequest::get(s.url("/get-after-get")); },
  };
  auto kept = client();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto on_kept = runtime->block_on(exchange(kept, steps[i](kept_server))).value();
    // client() makes a new client in every pass, so this request never runs on a handle that was
    // used before.
    auto on_fresh = runtime->block_on(exchange(client(), steps[i](fresh_server))).value();
    EXPECT_EQ(on_kept.status, on_fresh.status) << i;
    EXPECT_EQ(on_kept.error.has_value(), on_fresh.error.has_value()) << i;
    // The kinds are compared but not the messages.
    if (on_kept.error && on_fresh.error) {
      EXPECT_EQ(on_kept.error->kind, on_fresh.error->kind) << i;
    }
  }
  const auto got = kept_server.requests();
  const auto expected = fresh_server.requests();
  // There are 11 steps, and the one to the refused port reaches neither server, which leaves 10
  // entries on each side.
  ASSERT_EQ(got.size(), steps.size() - 1) << "all but the refused one arrive";
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(expected[i].target);
    EXPECT_EQ(got[i].method, expected[i].method);
    EXPECT_EQ(got[i].target, expected[i].target);
    const bool form = expected[i].target == "/form";  // its boundary is new every time
    ASSERT_EQ(got[i].headers.size(), expected[i].headers.size());
    // Names are compared position by position, so a field that is added, lost or moved fails the
    // test even where its value is skipped below.
    for (std::size_t h = 0; h < got[i].headers.size(); ++h) {
      const auto& name = expected[i].headers[h].first;
      EXPECT_EQ(got[i].headers[h].first, name);
      if (name == "Host") continue;  // the two servers' ports
      if (form && (name == "Content-Type" || name == "Content-Length")) continue;
      EXPECT_EQ(got[i].headers[h].second, expected[i].headers[h].second) << name;
    }
    if (form) {
      // The form's body holds the boundary too, so only the part itself is looked for: its name,
      // the blank line and the data "m".
      EXPECT_NE(got[i].body.find("name=\"model\"\r\n\r\nm\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(got[i].body, expected[i].body);
    }
  }
}

// A kept handle that already has a request's address still sends each request to it: again after
// a plain GET, after a HEAD, after a request refused before it went out and after one that failed.
TEST_F(HttpClientTest, RequestsToTheSameAddressGoOutEachTimeOnAKeptHandle) {
  HttpServer server;
  const std::string same = server.url("/same");
  auto method = [](std::string m, HttpRequest r) {
    r.method = std::move(m);
    return r;
  };
  // `error` is the kind expected of the step; nothing means it must arrive and be answered with
  // 200.
  struct Step {
    HttpRequest request;
    std::optional<HttpErrorKind> error;
  } steps[] = {
      {HttpRequest::get(same), std::nullopt},
      {HttpRequest::get(same), std::nullopt},
      {method("HEAD", HttpRequest::get(same)), std::nullopt},
      {HttpRequest::get(same), std::nullopt},
      {HttpRequest::post_multipart(same, vesk_net::Multipart{{{.name = "bad\nname", .data = "m"}}}),
       HttpErrorKind::InvalidRequest},
      {HttpRequest::get(same), std::nullopt},
      {HttpRequest::get("http://127.0.0.1:1/refused"), HttpErrorKind::NoResponse},
      {HttpRequest::get(same), std::nullopt},
  };
  auto c = client();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    auto out = runtime->block_on(exchange(c, steps[i].request)).value();
    // The message is printed on a mismatch, since the step's index alone would not tell why an
    // exchange failed.
    ASSERT_EQ(out.error.has_value(), steps[i].error.has_value()) << i << (out.error ? out.error->message : "");
    if (out.error) {
      EXPECT_EQ(out.error->kind, *steps[i].error) << i;
    } else {
      EXPECT_EQ(out.status, 200u) << i;
    }
  }
  const auto got = server.requests();
  // Six of the eight steps. The form is refused because of the line feed in its part's name, and
  // the request to port 1 finds no listener there, so neither leaves a record.
  const std::vector<std::string> methods = {"GET", "GET", "HEAD", "GET", "GET", "GET"};
  ASSERT_EQ(got.size(), methods.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].method, methods[i]) << i;
    EXPECT_EQ(got[i].target, "/same") << i;
  }
}

// A kept handle goes to each request's own address whatever form the one before had: one the
// client parses itself, one it leaves to libcurl as text (a scheme in capitals) and one that
// libcurl refuses, which fails as it does on a new client.
TEST_F(HttpClientTest, AKeptHandleGoesToEachAddressWhateverFormTheOneBeforeHad) {
  HttpServer server;
  const std::string upper = "HTTP://" + server.url("/upper").substr(std::string_view("http://").size());
  // The bracket that opens the IPv6 literal is never closed, so no host can be read from it.
  const std::string malformed = "http://[::1/broken";
  // The order makes the forms alternate, so each one follows a different one on the kept handle;
  // the malformed address is followed by a good one to show that nothing of it sticks.
  const std::vector<std::string> urls = {server.url("/a"), upper, server.url("/b"), malformed, server.url("/c"), upper};
  auto kept = client();
  for (const auto& url : urls) {
    auto on_kept = runtime->block_on(exchange(kept, HttpRequest::get(url))).value();
    auto on_fresh = runtime->block_on(exchange(client(), HttpRequest::get(url))).value();
    ASSERT_EQ(on_kept.error.has_value(), on_fresh.error.has_value()) << url;
    if (on_kept.error) {
      EXPECT_EQ(on_kept.error->kind, on_fresh.error->kind) << url;
      // The message must match as well, so a kept handle may not add or lose detail from an
      // earlier request.
      EXPECT_EQ(on_kept.error->message, on_fresh.error->message) << url;
    } else {
      EXPECT_EQ(on_kept.status, 200u) << url;
    }
  }
  std::vector<std::string> targets;
  // The malformed address leaves no entry, so six addresses give five pairs.
  for (const auto& r : server.requests()) targets.push_back(r.target);
  // Each address twice: from the kept client, then from a new one.
  EXPECT_EQ(targets, (std::vector<std::string>{"/a", "/a", "/upper", "/upper", "/b", "/b", "/c", "/c", "/upper", "/upper"}));
}

// An address reaches the server the same whichever way the client hands it to libcurl: parsed by
// the client (a scheme in small letters) or left to libcurl as text (in capitals). Dot segments,
// escapes, bytes past ASCII, a fragment, user info, an IPv6 literal and a port with leading
// zeros; and addresses libcurl refuses fail with the same text.
TEST_F(HttpClientTest, AnAddressGoesOutTheSameParsedOrAsText) {
  HttpServer server;
  const std::string port = std::to_string(server.port());
  const std::string tails[] = {
      "127.0.0.1:" + port,
      "127.0.0.1:" + port + "/a/../b/./c",
      "127.0.0.1:" + port + "/p?x=1&y=%20z#frag",
      "127.0.0.1:" + port + "/%7Eu/a%2Fb/%zz",
      "127.0.0.1:" + port + "/\xc3\xa9?\xc3\xa9",
      "user:p%40ss@127.0.0.1:" + port + "/auth",
      "[::ffff:127.0.0.1]:" + port + "/v6",
      "127.0.0.1:000" + port + "/zeros",
      "127.0.0.1:99999/",
      "/no-host",
      "[::1/broken",
  };
  auto c = client();
  // The number of requests checked so far. It grows by two for each address that gets through, so
  // it is also the index of the next pair.
  std::size_t arrived = 0;
  for (const auto& tail : tails) {
    SCOPED_TRACE(tail);
    auto parsed = runtime->block_on(exchange(c, HttpRequest::get("http://" + tail))).value();
    auto text = runtime->block_on(exchange(c, HttpRequest::get("HTTP://" + tail))).value();
    ASSERT_EQ(parsed.error.has_value(), text.error.has_value());
    if (parsed.error) {
      EXPECT_EQ(parsed.error->kind, text.error->kind);
      EXPECT_EQ(parsed.error->message, text.error->message);
      // A refused address must leave no request behind; the next size check would fail if it did.
      continue;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), arrived + 2);
    const auto& a = requests[arrived];
    const auto& b = requests[arrived + 1];
    arrived += 2;
    // The pair is compared with itself, not with a fixed text: the test pins that both ways agree,
    // not what libcurl makes of dot segments or escapes.
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.header("host"), b.header("host"));
    // Only the address with user info should give an Authorization field. For the others both
    // sides are empty, which compares equal too.
    EXPECT_EQ(a.header("authorization"), b.header("authorization"));
  }
  // Eight addresses sent twice make 16. The last three fail: 99999 is past the highest port,
  // 65535, one has no host, and one never closes its bracket.
  EXPECT_EQ(arrived, 16u) << "eight of the addresses reach the server";
}

TEST_F(HttpClientTest, MultipartPartsKeepTheirOrderNamesAndTypes) {
  HttpServer server;
  // The length 6 is given because the data holds a NUL, at which a plain C string would end after
  // "fLaC". The two "languages[]" parts share a name on purpose: both must be sent.
  vesk_net::Multipart form{{
      {.name = "file", .data = std::string("fLaC\0\x01", 6), .file_name = "audio.flac", .content_type = "audio/flac"},
      {.name = "model", .data = "gpt-transcribe"},
      {.name = "languages[]", .data = "en"},
      {.name = "languages[]", .data = "yue"},
  }};
  auto out = runtime->block_on(exchange(client(), HttpRequest::post_multipart(server.url("/up"), form))).value();
  ASSERT_FALSE(out.error) << out.error->message;
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& body = requests[0].body;
  EXPECT_TRUE(requests[0].header("content-type")->starts_with("multipart/form-data; boundary="));
  // The search text runs from the name to the blank line, so it pins the order of file name and
  // content type and that nothing stands between them.
  const auto file = body.find("name=\"file\"; filename=\"audio.flac\"\r\nContent-Type: audio/flac\r\n\r\n");
  const auto model = body.find("name=\"model\"\r\n\r\ngpt-transcribe\r\n");
  const auto en = body.find("name=\"languages[]\"\r\n\r\nen\r\n");
  const auto yue = body.find("name=\"languages[]\"\r\n\r\nyue\r\n");
  ASSERT_NE(file, std::string::npos);
  EXPECT_NE(body.find(std::string("fLaC\0\x01", 6)), std::string::npos) << "binary data kept";
  // All four are offsets into the same body, so a smaller one means an earlier part.
  EXPECT_LT(file, model);
  EXPECT_LT(model, en);
  EXPECT_LT(en, yue);
}

TEST_F(HttpClientTest, ControlCharactersInHeadersFailBeforeAnythingIsSent) {
  HttpServer server;
  auto c = client();
  // The explicit length 3 keeps the NUL and the "b" behind it; without it the string would be just
  // "a". The last value ends in DEL, which counts as a control character although it lies above
  // the printable range.
  const std::string values[] = {"a\rb", "a\nb", std::string("a\0b", 3), "a\x01", "a\x7f"};
  for (const auto& value : values) {
    auto request = HttpRequest::get(server.url("/"));
    request.headers.push_back({"x-murmel-dictation", value});
    auto out = runtime->block_on(exchange(c, request)).value();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->kind, HttpErrorKind::InvalidRequest);
    // The message names the header but does not repeat its value.
    EXPECT_EQ(out.error->message,
              "the value of header `x-murmel-dictation` holds a control character; remove CR, LF, NUL and other "
              "control characters");
  }
  auto bad_name = HttpRequest::get(server.url("/"));
  // A space is not allowed in a header's name, so a harmless value does not help.
  bad_name.headers.push_back({"bad name", "v"});
  EXPECT_EQ(runtime->block_on(exchange(c, bad_name)).value().error->kind, HttpErrorKind::InvalidRequest);
  auto tab = HttpRequest::get(server.url("/"));
  // In a request even a tab is refused, unlike in a response, where it is kept.
  tab.headers.push_back({"x-murmel-dictation", "a\tb"});
  EXPECT_EQ(runtime->block_on(exchange(c, tab)).value().error->kind, HttpErrorKind::InvalidRequest);
  EXPECT_TRUE(server.requests().empty()) << "no refused request reached the server";
}

// A peer's field value reaches no caller with a control byte in it: each but tab becomes a space
// (blanked before the value is trimmed), and every other byte stays as it came. Blanks and control
// bytes mixed at either end all go, however they alternate.
TEST_F(HttpClientTest, ControlBytesInResponseHeaderValuesBecomeSpaces) {
  // Some literals are split, as in "a\x01" "b", because a hex escape takes every hex digit after
  // it and "\x01b" would be one character. Each control byte becomes its own space, so three of
  // them give "a   b". In "\x1b[31mred\x0b" the outer two turn into spaces and are trimmed,
  // leaving "[31mred".
  const std::pair<std::string, std::string> cases[] = {
      {"a\x01" "b", "a b"},
      {"a\tb", "a\tb"},
      {"a\x7f\x1f\x08" "b", "a   b"},
      {"a\rb", "a b"},
      {"\x1b[31mred\x0b", "[31mred"},
      {"caf\xc3\xa9 \x80", "caf\xc3\xa9 \x80"},
      {" \x01\ta b\x7f \t", "a b"},
      {"\x02 \x03", ""},
      {"\t a \x01 b \t", "a   b"},
      {"\x1f\x1fz", "z"},
  };
  vesk_loopback::HeaderList sent;
  // One reply carries all the cases, told apart by number: X-Ctl-0, X-Ctl-1 and so on.
  for (std::size_t i = 0; i < std::size(cases); ++i) sent.emplace_back(fmt::format("X-Ctl-{}", i), cases[i].first);
  HttpServer server({.replies = {HttpReply{.headers = sent, .body = "ok"}}});
  auto out = runtime->block_on(exchange(client(), HttpRequest::get(server.url("/")))).value();
  ASSERT_FALSE(out.error) << out.error->message;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Names are matched with their capitals: this client keeps a field's name as the server sent
    // it.
    const auto got = std::find_if(out.headers.begin(), out.headers.end(),
                                   [&](const vesk_net::Header& h) { return h.name == fmt::format("X-Ctl-{}", i); });
    ASSERT_NE(got, out.headers.end());
    EXPECT_EQ(got->value, cases[i].second);
  }
}

TEST_F(HttpClientTest, WhiteSpaceOrLineBreaksInTheUrlFailBeforeAnythingIsSent) {
  HttpServer server;
  auto c = client();
  // The length 4 keeps the NUL inside the path. The space at the end of the last path counts too:
  // it is refused, not trimmed away.
  const std::string paths[] = {"/a b", "/a\rb", "/a\nb", std::string("/a\0b", 4), "/end "};
  for (const auto& path : paths) {
    auto out = runtime->block_on(exchange(c, HttpRequest::get(server.url(path)))).value();
    ASSERT_TRUE(out.error) << path;
    EXPECT_EQ(out.error->kind, HttpErrorKind::InvalidRequest);
    // The text is the same for each path, so the refused address is not repeated in it.
    EXPECT_EQ(out.error->message, "invalid URL: white space or control characters");
  }
  EXPECT_TRUE(server.requests().empty()) << "no refused request reached the server";
  // The client goes on with a clean address.
  auto out = runtime->block_on(exchange(c, HttpRequest::get(server.url("/ok")))).value();
  EXPECT_FALSE(out.error);
  // The server outlived the refused tries and has one entry, the good request just made.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Gives back the body's pieces as separate strings. A failure ends the list just as the end of the
// body does, so a caller notices it only by missing pieces.
asio::awaitable<std::vector<std::string>> chunks_until_end(std::shared_ptr<HttpClient> client, std::string url,
                                                           HttpServer* server) {
  std::vector<std::string> seen;
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return seen;
  for (;;) {
    auto chunk = co_await response->next_chunk();
    // The outer check catches a failure, the inner one the end of the body. Only past both does
    // `**chunk` hold a piece.
    if (!chunk || !*chunk) break;
    // Record how many requests the server had finished answering when each piece arrived.
    seen.push_back(**chunk);
    (void)server;
  }
  co_return seen;
}

// The flag is shared between the coroutine and the test's thread and may outlast either, hence an
// atomic behind a shared pointer.
asio::awaitable<std::string> first_chunk_then_wait(std::shared_ptr<HttpClient> client, std::string url,
                                                   std::shared_ptr<std::atomic<bool>> got_first) {
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return "no response";
  auto chunk = co_await response->next_chunk();
  *got_first = true;
  // While suspended here the frame owns `response`, so destroying the frame drops the response and
  // with it the transfer.
  auto second = co_await response->next_chunk();  // the server holds the body open: waits here
  co_return chunk && *chunk ? **chunk : "";
}

TEST_F(HttpClientTest, StreamedChunksArriveOneByOne) {
  HttpServer server({.replies = {vesk_loopback::sse_reply({"data: one\n\n", "data: two\n\n", "data: three\n\n"}, 30ms)}});
  auto seen = runtime->block_on(chunks_until_end(client(), server.url("/v1/responses"), &server)).value();
  // Comparing the list, not the joined text, shows that each event was handed over as it came and
  // not gathered.
  EXPECT_EQ(seen, (std::vector<std::string>{"data: one\n\n", "data: two\n\n", "data: three\n\n"}));
}

// The limits fit the test's body "onetwothree" of 11 bytes: six ends after the second piece,
// eleven is an exact fit, and ten is one byte short.
enum class BodyReader { All, UpToSix, WithinEleven, WithinTen, PieceByPiece };

// One read of the body the way `reader` says (nothing: a body past read_within's limit), then
// read_all for whatever is left.
asio::awaitable<std::pair<std::optional<std::string>, std::string>> read_then_rest(std::shared_ptr<HttpClient> client,
                                                                                 std::string url, BodyReader reader) {
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return std::pair{std::optional<std::string>("no response"), std::string()};
  std::optional<std::string> first;
  switch (reader) {
    // Here and below a failure becomes the text "failed", which no case expects, so it shows up as
    // a mismatch.
    case BodyReader::All: first = (co_await response->read_all()).value_or("failed"); break;
    case BodyReader::UpToSix: first = (co_await response->read_up_to(6)).value_or("failed"); break;
    case BodyReader::WithinEleven: first = (co_await response->read_within(11)).value_or("failed"); break;
    case BodyReader::WithinTen: first = (co_await response->read_within(10)).value_or("failed"); break;
    case BodyReader::PieceByPiece:
      // Makes an empty string to append to; without it `first` would hold nothing and could not be
      // added to.
      first.emplace();
      for (;;) {
        auto chunk = co_await response->next_chunk();
        if (!chunk || !*chunk) break;
        *first += **chunk;
      }
      break;
  }
  // A second read after the first one: it must give what was left, or an empty text when the body
  // has already ended.
  co_return std::pair{first, (co_await response->read_all()).value_or("failed")};
}

TEST_F(HttpClientTest, EachReaderTakesABodyInPiecesToItsEndAndNothingAfterIt) {
  // The later pieces come after the reader has taken the ones before.
  HttpServer server({.replies = {HttpReply{.chunks = {{"one"}, {"two", 20ms}, {"three", 20ms}}}}});
  auto c = client();
  // WithinTen has to see byte 11 to know that the body is too long, and byte 11 is the last one.
  // What it read is not given back, so both its result and the rest are empty.
  struct Case {
    BodyReader reader;
    std::optional<std::string> first;
    std::string rest;
  } cases[] = {
      {BodyReader::All, "onetwothree", ""},
      {BodyReader::UpToSix, "onetwo", "three"},
      {BodyReader::WithinEleven, "onetwothree", ""},
      {BodyReader::WithinTen, std::nullopt, ""},
      {BodyReader::PieceByPiece, "onetwothree", ""},
  };
  for (const auto& k : cases) {
    auto [first, rest] = runtime->block_on(read_then_rest(c, server.url("/"), k.reader)).value();
    EXPECT_EQ(first, k.first) << static_cast<int>(k.reader);
    EXPECT_EQ(rest, k.rest) << static_cast<int>(k.reader);
  }
}

// A response read to its end, then given another one: it reads the other's body, not its own end.
asio::awaitable<std::string> read_then_take_another(std::shared_ptr<HttpClient> client, std::string first_url,
                                                    std::string second_url) {
  auto response = co_await client->send(HttpRequest::get(std::move(first_url)));
  if (!response) co_return "no first response";
  auto first = co_await response->read_all();
  auto other = co_await client->send(HttpRequest::get(std::move(second_url)));
  if (!other) co_return "no second response";
  *response = std::move(*other);
  // The first read marked `response` as ended. The move has to replace that mark along with the
  // transfer, or this read would stop at once with an empty text.
  auto second = co_await response->read_all();
  co_return first.value_or("failed") + "|" + std::to_string(response->status()) + "|" + second.value_or("failed");
}

TEST_F(HttpClientTest, AResponseReadToItsEndAndGivenAnotherReadsTheOther) {
  // The second body comes in two chunks, so reading it takes more than one piece.
  HttpServer server({.replies = {HttpReply{.body = "first"}, HttpReply{.status = 201, .chunks = {{"sec"}, {"ond"}}}}});
  EXPECT_EQ(runtime->block_on(read_then_take_another(client(), server.url("/1"), server.url("/2"))).value(),
            "first|201|second");
}

TEST_F(HttpClientTest, AbortingTheReaderClosesTheConnectionAtTheServer) {
  // After its one chunk the server sends neither more data nor the end of the body, so the
  // reader's second call can only wait.
  HttpServer server({.replies = {HttpReply{.chunks = {{"first"}}, .hold_body_open = true}}});
  auto c = client();
  auto got_first = std::make_shared<std::atomic<bool>>(false);
  auto task = runtime->spawn(first_chunk_then_wait(c, server.url("/stream"), got_first));
  ASSERT_TRUE(vesk_testing::eventually([&] { return got_first->load(); })) << "the first chunk arrived while the body was still open";
  // The connection is still open before the abort, so its closing below is the abort's doing.
  EXPECT_FALSE(server.connections().at(0).ended);
  // Ends the task at its suspended read. The coroutine's locals are destroyed with it, among them
  // the response, whose destructor removes the transfer.
  task.abort();
  EXPECT_TRUE(task.join_blocking().error().is_cancelled());
  EXPECT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].client_closed; }))
      << "the client closed the connection";
  // The count may fall a moment after the task has ended, since the driver runs as a task of its
  // own; hence the wait.
  EXPECT_TRUE(vesk_testing::eventually([&] { return c->active_transfers() == 0; })) << c->active_transfers();
}

// Leaves each response as soon as its head is there (the body is held open), from where the wake-up
// runs the reader, then reads one whole answer with the same client.
asio::awaitable<std::string> leave_heads_then_read(std::shared_ptr<HttpClient> client, std::string held_url,
                                                    std::string url, int heads) {
  for (int i = 0; i < heads; ++i) {
    // `response` lives for one pass of the loop, so it is dropped with its body unread before the
    // next send. The URL is copied because later passes need it again.
    auto response = co_await client->send(HttpRequest::get(held_url));
    if (!response) co_return response.error().message;
  }
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return response.error().message;
  auto body = co_await response->read_all();
  // An error's message is returned in place of the body, so a failed comparison with "whole"
  // prints the cause.
  co_return body ? *body : body.error().message;
}

TEST_F(HttpClientTest, AResponseLeftRightAfterItsHeadEndsItsTransferAndTheClientGoesOn) {
  HttpServer held({.replies = {HttpReply{.chunks = {{"part"}}, .hold_body_open = true}}});
  HttpServer plain({.replies = {HttpReply{.body = "whole"}}});
  // The limit turns a lost wake-up into a failure instead of a test that hangs.
  auto c = client({.request_timeout = 10s});
  constexpr int kHeads = 3;
  auto out = runtime->block_on(leave_heads_then_read(c, held.url("/held"), plain.url("/plain"), kHeads));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "whole");
  EXPECT_TRUE(held.wait_until([](auto&, auto& conns) {
    // An HTTP/1.1 connection with an unread body cannot serve another request, so three heads need
    // three connections, and each one must be closed.
    return conns.size() == kHeads && std::all_of(conns.begin(), conns.end(), [](auto& k) { return k.client_closed; });
  })) << "each unfinished body closed its connection";
  EXPECT_TRUE(vesk_testing::eventually([&] { return c->active_transfers() == 0; })) << c->active_transfers();
}

// Reports only how the send went: an error, or nothing on success. A response that does arrive is
// dropped with its body unread.
asio::awaitable<std::optional<HttpError>> send_only(std::shared_ptr<HttpClient> client, std::string url) {
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return response.error();
  co_return std::nullopt;
}

TEST_F(HttpClientTest, AbortingAWaitingSendClosesTheConnection) {
  HttpServer server({.replies = {HttpReply{.stall = true}}});
  // The temporary client is moved into the coroutine, which then holds the test's only pointer to
  // it; aborting the task lets go of the client as well.
  auto task = runtime->spawn(send_only(client(), server.url("/stall")));
  // Waiting for the request to arrive makes sure the abort hits a send that is waiting for the
  // head, not one that has yet to start.
  ASSERT_TRUE(server.wait_until([](auto& reqs, auto&) { return reqs.size() == 1; }));
  task.abort();
  EXPECT_TRUE(task.join_blocking().error().is_cancelled());
  EXPECT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].client_closed; }));
}

TEST_F(HttpClientTest, FailuresSayHowFarTheExchangeGot) {
  HttpServer stall({.replies = {HttpReply{.stall = true}}});
  HttpServer cut({.replies = {HttpReply{.body = std::string(1000, 'x'), .cut_body = true}}});
  HttpServer cut_chunks({.replies = {HttpReply{.chunks = {{"part"}}, .cut_body = true}}});
  HttpServer held({.replies = {HttpReply{.chunks = {{"part"}}, .hold_body_open = true}}});
  const std::string refused = fmt::format("http://127.0.0.1:{}/", vesk_loopback::refused_port());
  // The 300 ms cover the whole exchange, body included. The stalled server uses them up before a
  // head arrives (NoResponse), the held one after its head and "part" (Body); both count as timed
  // out.
  auto limited = client({.connect_timeout = 2000ms, .request_timeout = 300ms});
  struct Case {
    std::string url;
    HttpErrorKind kind;
    bool timed_out;
  } cases[] = {
      {refused, HttpErrorKind::NoResponse, false},
      {stall.url("/"), HttpErrorKind::NoResponse, true},
      {cut.url("/"), HttpErrorKind::Body, false},
      {cut_chunks.url("/"), HttpErrorKind::Body, false},
      {held.url("/"), HttpErrorKind::Body, true},
  };
  // One client serves all the cases, so each also runs after the failure of the one before.
  for (const auto& c : cases) {
    auto out = runtime->block_on(exchange(limited, HttpRequest::get(c.url))).value();
    ASSERT_TRUE(out.error) << c.url;
    EXPECT_EQ(out.error->kind, c.kind) << c.url << ": " << out.error->message;
    EXPECT_EQ(out.error->timed_out, c.timed_out) << c.url << ": " << out.error->message;
    EXPECT_FALSE(out.error->message.empty());
  }
}

TEST_F(HttpClientTest, DifferingContentLengthValuesAreRefusedAndTheSameOneRepeatedIsNot) {
  // The server adds "Content-Length: 5" for the body itself after these.
  struct Case {
    const char* name;
    vesk_loopback::HeaderList headers;
    // With the server's own 5 added, "3" and "5, 3" each give two different lengths, whereas a
    // second "5" agrees with it.
    bool refused;
  } cases[] = {
      {"two fields", {{"Content-Length", "3"}}, true},
      {"one list", {{"content-length", "5, 3"}}, true},
      {"the same value twice", {{"Content-Length", "5"}}, false},
  };
  auto c = client();
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The extra fields belong to the reply, so each case gets its own server, while the client is
    // kept across refused and accepted answers.
    HttpServer server({.replies = {HttpReply{.headers = tc.headers, .body = "hello"}}});
    auto out = runtime->block_on(exchange(c, HttpRequest::get(server.url("/")))).value();
    if (!tc.refused) {
      ASSERT_FALSE(out.error) << out.error->message;
      EXPECT_EQ(out.body, "hello");
      continue;
    }
    ASSERT_TRUE(out.error);
    // The kind is NoResponse although the server did answer: the head is refused as a whole and
    // the caller never gets a response.
    EXPECT_EQ(*out.error, (HttpError{HttpErrorKind::NoResponse, "the response gives different Content-Length values",
                                     false}));
  }
}

// Reads the body to its end and still returns the response, so the caller can hold one whose
// transfer is over.
asio::awaitable<std::expected<vesk_net::HttpResponse, HttpError>> response_read_whole(std::shared_ptr<HttpClient> client,
                                                                                     std::string url) {
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) co_return response;
  auto body = co_await response->read_all();
  if (!body) co_return std::unexpected(body.error());
  // EXPECT works inside a coroutine, whereas ASSERT does not: it leaves with a plain return, which
  // a coroutine may not contain.
  EXPECT_EQ(*body, "kept");
  co_return response;
}

// The client's handles, its driver and the name cache they share go in whatever order their
// owners let them go: here the client first, then its runtime (and with it the driver and its
// cached connection), and last a response, on a thread of no runtime.
TEST(HttpClientLifetime, AResponseMayOutliveItsClientAndItsRuntime) {
  // This test does not use the fixture, so it installs the provider itself before creating a
  // client.
  vesk_net::install_tls_provider();
  HttpServer server({.replies = {HttpReply{.body = "kept"}}});
  // Declared outside the block so that the response outlives both the client and the runtime made
  // inside it.
  std::optional<vesk_net::HttpResponse> kept;
  {
    auto rt = vesk_runtime::Runtime::start().value();
    auto c = HttpClient::create(rt.handle()).value();
    for (int i = 0; i < 2; ++i) {
      auto response = rt.block_on(response_read_whole(c, server.url("/kept"))).value();
      ASSERT_TRUE(response) << response.error().message;
      // The second pass destroys the first response while client and runtime still live; the one
      // that stays is the second.
      kept.emplace(std::move(*response));
    }
    // Lets go of the client while the runtime is still running; the runtime then ends at the
    // closing brace.
    c.reset();
  }
  // The status is stored in the response itself, so reading it needs neither the driver nor the
  // client.
  EXPECT_EQ(kept->status(), 200u);
  // Destroys the last response on the test's own thread, when there is no driver left to take a
  // request to remove anything.
  kept.reset();
  EXPECT_TRUE(server.wait_until([](auto& reqs, auto&) { return reqs.size() == 2; }));
}

TEST(HttpClientShutdown, RuntimeShutdownEndsTransfersAndLaterRequestsFail) {
  vesk_net::install_tls_provider();
  HttpServer server({.replies = {HttpReply{.stall = true}}});
  // The client and the task's handle are declared outside the block, so both can be used after the
  // runtime is gone.
  std::shared_ptr<HttpClient> c;
  std::optional<vesk_runtime::JoinHandle<std::optional<HttpError>>> pending;
  {
    auto rt = vesk_runtime::Runtime::start().value();
    c = HttpClient::create(rt.handle()).value();
    pending.emplace(rt.spawn(send_only(c, server.url("/"))));
    // The request must have arrived before the block ends, so that the shutdown meets a transfer
    // in flight.
    ASSERT_TRUE(server.wait_until([](auto& reqs, auto&) { return reqs.size() == 1; }));
  }
  // Joining still works after the runtime has gone and must not block for good. The task ends as
  // cancelled; its coroutine does not get to return an HttpError.
  auto ended = pending->join_blocking();
  ASSERT_FALSE(ended) << "the task ended with a value: " << (*ended ? (*ended)->message : "no error");
  EXPECT_TRUE(ended.error().is_cancelled()) << vesk_runtime::to_string(ended.error());
  EXPECT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].client_closed; }));
  // The client outlives its runtime without harm; a new runtime cannot use it.
  auto rt2 = vesk_runtime::Runtime::start().value();
  // The new runtime runs only this coroutine; the client's driver went with the old one. The send
  // must come back with an error instead of waiting for a driver that no longer runs.
  auto late = rt2.block_on(send_only(c, server.url("/"))).value();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->kind, HttpErrorKind::NoResponse);
}

}  // namespace
