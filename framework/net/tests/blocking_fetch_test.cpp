/*
 * Runs fetch_blocking against loopback servers and checks both ends of each exchange: the response
 * or FetchError the caller gets, and the requests the server recorded. A test scripts the replies,
 * starts the server, fetches, then reads server.requests(), whose count and targets also prove
 * that a refused request never went out. The redirect tests start a second server to act as
 * another origin, while one table test calls redirect_leaves_origin directly and needs no network.
 * The fixture installs the TLS provider before any fetch; servers and options are local to each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/loopback/http_server.h"
#include "framework/loopback/test_ca.h"
#include "framework/net/blocking_fetch.h"
#include "framework/net/tls.h"

namespace vesk_net {
namespace {

using vesk_loopback::HttpReply;
using vesk_loopback::HttpRequestRecord;
using vesk_loopback::HttpServer;
using vesk_loopback::HttpServerOptions;

class BlockingFetch : public ::testing::Test {
 protected:
  // gtest calls this before every test of the fixture, so a run of several tests in one process
  // installs the provider repeatedly and the call has to bear that.
  void SetUp() override { install_tls_provider(); }
};

// The two empty braces are the header list and the body; FetchRequest is filled by position, in
// the order method, URL, headers, body.
FetchRequest get(std::string url) { return {FetchMethod::get, std::move(url), {}, {}}; }

TEST_F(BlockingFetch, ErrorStatusesAreResponsesWithTheirHeadersAndBody) {
  HttpReply reply;
  reply.status = 404;
  reply.headers = {{"X-Trace", "abc"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
  reply.body = "not here";
  HttpServer server(HttpServerOptions{.replies = {reply}});
  auto response = fetch_blocking(get(server.url("/missing")));
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->status, 404u);
  EXPECT_EQ(response->body, "not here");
  std::vector<Header> own;
  for (const auto& h : response->headers) {
    // Only the reply's own fields are compared, so others in the response do not matter. The names
    // come back in small letters although the reply spells them X-Trace and Set-Cookie, and the
    // two cookies stay separate fields.
    if (h.name == "x-trace" || h.name == "set-cookie") own.push_back(h);
  }
  EXPECT_EQ(own, (std::vector<Header>{{"x-trace", "abc"}, {"set-cookie", "a=1"}, {"set-cookie", "b=2"}}));
}

TEST_F(BlockingFetch, HeaderValuesOutsidePrintableAsciiAreLeftOutAndTheRestKeepOrder) {
  HttpReply reply;
  // The two bytes past ASCII cost X-Bad its whole field, not just those bytes. The tab in X-B is
  // kept, and the two X-A fields are neither merged nor moved together.
  reply.headers = {{"X-A", "1"}, {"X-Bad", "caf\xc3\xa9"}, {"X-B", "two\twords"}, {"X-A", "3"}};
  HttpServer server(HttpServerOptions{.replies = {reply}});
  auto response = fetch_blocking(get(server.url()));
  ASSERT_TRUE(response.has_value()) << response.error().message;
  std::vector<Header> own;
  for (const auto& h : response->headers) {
    if (h.name.starts_with("x-")) own.push_back(h);
  }
  EXPECT_EQ(own, (std::vector<Header>{{"x-a", "1"}, {"x-b", "two\twords"}, {"x-a", "3"}}));
}

TEST_F(BlockingFetch, FailuresAreTimeoutNetworkOrProtocol) {
  HttpReply stalled;
  stalled.stall = true;
  HttpServer stalling(HttpServerOptions{.replies = {stalled}});
  // The server holds its answer back, so the 300 ms limit is what ends the call. The whole
  // FetchError is compared, which also pins that a timeout carries no message text.
  EXPECT_EQ(fetch_blocking(get(stalling.url()), {.time_limit = std::chrono::milliseconds(300)}).error(),
            (FetchError{FetchErrorKind::timeout, {}}));

  const auto port = vesk_loopback::refused_port();
  EXPECT_EQ(fetch_blocking(get("http://127.0.0.1:" + std::to_string(port) + "/")).error(),
            (FetchError{FetchErrorKind::network, {}}));

  // Local files are never read, whatever URL the caller names.
  EXPECT_EQ(fetch_blocking(get("file:///etc/passwd")).error().kind, FetchErrorKind::protocol);
}

TEST_F(BlockingFetch, BodiesOverTheLimitFailWithoutAPartialBody) {
  HttpReply whole;
  // 12 MiB is 12582912 bytes, past the default limit of 10485760 (10 MiB).
  whole.body = std::string(12 * 1024 * 1024, 'x');
  HttpReply chunked;  // no length announced: the limit is met while reading
  // Each chunk of 6291456 bytes fits the limit alone; the second brings the sum to 12582912, so
  // the count has to run over the whole body.
  chunked.chunks = {{std::string(6 * 1024 * 1024, 'y')}, {std::string(6 * 1024 * 1024, 'y')}};
  HttpServer server(HttpServerOptions{.replies = {whole, chunked}});
  for (int i = 0; i < 2; ++i) {
    auto response = fetch_blocking(get(server.url()));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(), (FetchError{FetchErrorKind::protocol, "response body exceeds 10485760 bytes"}));
  }
}

TEST_F(BlockingFetch, ALimitBeyondTheSigned64BitRangeIsRefusedBeforeAnythingIsSent) {
  HttpServer server;
  FetchOptions options;
  // On a 64-bit size_t these are 9223372036854775808, one more than a signed 64-bit number can
  // hold, and 18446744073709551615. A plain cast to signed would make both negative.
  for (const std::size_t limit : {std::size_t{1} << 63, ~std::size_t{0}}) {
    options.body_limit = limit;
    auto response = fetch_blocking(get(server.url("/big")), options);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(), (FetchError{FetchErrorKind::protocol, fmt::format("response body exceeds {} bytes", limit)}));
  }
  options.body_limit = (std::size_t{1} << 63) - 1;  // the largest that libcurl can take
  ASSERT_TRUE(fetch_blocking(get(server.url("/largest")), options).has_value());
  // One recorded request after three fetches shows that the two refused limits never reached the
  // server.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/largest");
}

TEST_F(BlockingFetch, BodiesAreSentByTheMethodRules) {
  struct Case {
    FetchMethod method;
    std::string body;
    std::string sent_method;
    // Nothing here means the field must be absent, which is not the same as a length of "0".
    std::optional<std::string> content_length;
  };
  // POST and PUT announce a length even when it is 0, while GET and DELETE leave the field out. A
  // GET given the body "q" does send it, with length 1.
  const std::vector<Case> cases = {
      {FetchMethod::get, "", "GET", std::nullopt},
      {FetchMethod::del, "", "DELETE", std::nullopt},
      {FetchMethod::post, "", "POST", "0"},
      {FetchMethod::put, "", "PUT", "0"},
      {FetchMethod::get, "q", "GET", "1"},
      {FetchMethod::post, "abc", "POST", "3"},
  };
  HttpServer server;
  for (const auto& c : cases) {
    ASSERT_TRUE(fetch_blocking({c.method, server.url("/m"), {}, c.body}).has_value());
    // The server keeps its record across the cases; each fetch is finished before this line, so
    // the last entry is this case's request.
    const auto seen = server.requests().back();
    EXPECT_EQ(seen.method, c.sent_method);
    EXPECT_EQ(seen.header("content-length"), c.content_length) << c.sent_method << " " << c.body;
    EXPECT_EQ(seen.body, c.body);
    EXPECT_FALSE(seen.header("content-type").has_value()) << "no content type of libcurl's own";
  }
}

TEST_F(BlockingFetch, ABadHeaderValueFailsBeforeAnythingIsSent) {
  HttpServer server;
  FetchRequest request = get(server.url());
  // If it were sent, the line feed would end the field and turn the rest into a header of its own.
  request.headers = {{"x-ok", "fine"}, {"x-split", "a\nInjected: yes"}};
  auto response = fetch_blocking(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, FetchErrorKind::protocol);
  EXPECT_EQ(response.error().message.find("Injected"), std::string::npos) << "the value is never echoed";
  // A good request afterwards is the first the server ever saw.
  ASSERT_TRUE(fetch_blocking(get(server.url("/after"))).has_value());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/after");
}

// The location goes out exactly as given, so callers can pass a path, another server's URL or a
// file URL.
HttpReply redirect_to(unsigned status, std::string location) {
  HttpReply reply;
  reply.status = status;
  reply.headers = {{"Location", std::move(location)}};
  return reply;
}

TEST_F(BlockingFetch, RedirectsFollowTheMethodRules) {
  struct Case {
    unsigned status;
    FetchMethod method;
    std::string sent_method;
    std::string sent_body;
  };
  // 303 turns a PUT into a GET without a body, and 301 and 302 do the same to a POST. A PUT keeps
  // its method and body through 301, and 307 and 308 repeat the request unchanged.
  const std::vector<Case> cases = {
      {303, FetchMethod::put, "GET", ""},      {302, FetchMethod::post, "GET", ""},
      {301, FetchMethod::post, "GET", ""},     {307, FetchMethod::post, "POST", "payload"},
      {308, FetchMethod::put, "PUT", "payload"}, {301, FetchMethod::put, "PUT", "payload"},
  };
  for (const auto& c : cases) {
    // The handler holds `c` by reference, so the server must end within the same pass of the loop.
    // A new server per case also keeps its record to two requests: the start and the redirect's
    // target.
    HttpServer server(HttpServerOptions{.handler = [&](const HttpRequestRecord& r) {
      if (r.target == "/start") return redirect_to(c.status, "/end");
      HttpReply done;
      done.body = "arrived";
      return done;
    }});
    auto response = fetch_blocking({c.method, server.url("/start"), {{"x-token", "t"}}, "payload"});
    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_EQ(response->body, "arrived");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, c.sent_method) << c.status;
    EXPECT_EQ(seen[1].body, c.sent_body) << c.status;
    EXPECT_EQ(seen[1].header("x-token"), "t") << "the same host keeps the request's headers";
  }
}

TEST_F(BlockingFetch, RedirectsLeavingHttpOrTheHostAreGuarded) {
  HttpServer files(HttpServerOptions{.replies = {redirect_to(302, "file:///etc/passwd")}});
  EXPECT_EQ(fetch_blocking(get(files.url())).error(),
            (FetchError{FetchErrorKind::protocol, std::string(kRedirectSchemeRefused)}));

  HttpServer second;
  // The target differs in port and is named by "localhost". 307 repeats the request, so the
  // headers would go along unless the client withheld them, the custom X-Api-Key included.
  HttpServer first(HttpServerOptions{.replies = {redirect_to(307, second.url("/landing", "localhost"))}});
  FetchRequest request = get(first.url());
  request.headers = {{"Authorization", "Bearer secret"}, {"X-Api-Key", "k"}, {"Cookie", "c=1"}};
  ASSERT_TRUE(fetch_blocking(request).has_value());
  ASSERT_EQ(second.requests().size(), 1u);
  const auto landed = second.requests()[0];
  for (const char* name : {"authorization", "x-api-key", "cookie"}) EXPECT_FALSE(landed.header(name)) << name;

  // The single scripted reply answers every request, so "/again" leads back to itself without end.
  HttpServer loop(HttpServerOptions{.replies = {redirect_to(302, "/again")}});
  EXPECT_EQ(fetch_blocking(get(loop.url())).error(),
            (FetchError{FetchErrorKind::protocol, std::string(kTooManyRedirects)}));
  // The first request plus ten followed redirects make 11; the redirect in the eleventh answer is
  // the one refused.
  EXPECT_EQ(loop.requests().size(), 11u);
}

TEST(RedirectRule, ASchemeHostOrPortChangeLeavesTheOrigin) {
  struct Case {
    const char* first;
    const char* next;
    bool leaves;
  };
  // Host names compare without regard to case, a missing port equals the scheme's default, and
  // path and query do not count. Going up from http to https still leaves the origin, and so does
  // a target that cannot be parsed.
  const Case cases[] = {
      {"https://api.example.com/a", "https://API.example.com/b?c", false},
      {"https://api.example.com/a", "https://api.example.com:443/b", false},  // the default port
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", false},
      {"https://api.example.com:8443/a", "http://api.example.com:8443/a", true},  // the scheme alone
      {"https://api.example.com/a", "http://api.example.com/a", true},
      {"http://api.example.com/a", "https://api.example.com/a", true},
      {"https://api.example.com/a", "https://other.example.com/a", true},
      {"https://api.example.com/a", "https://api.example.com:444/a", true},
      {"https://api.example.com/a", "not a url", true},
  };
  for (const Case& c : cases) EXPECT_EQ(redirect_leaves_origin(c.first, c.next), c.leaves) << c.first << " to " << c.next;
}

// A bearer header meant for an https server never follows a redirect to plain http.
TEST_F(BlockingFetch, RedirectFromHttpsToHttpSendsNoneOfTheHeaders) {
  const auto& ca = vesk_loopback::test_ca();
  // Declared before `secure`, whose reply needs this server's URL.
  HttpServer plain;
  HttpServer secure(HttpServerOptions{.replies = {redirect_to(307, plain.url("/landing"))},
                                      .tls = vesk_loopback::HttpTls{ca.server.cert_pem, ca.server.key_pem}});
  FetchRequest request = get(secure.url("/start"));
  request.headers = {{"Authorization", "Bearer secret"}, {"X-Api-Key", "k"}};
  // The server's certificate comes from the test CA, so without this extra root the handshake
  // would fail before any redirect.
  auto response = fetch_blocking(request, {.extra_roots_pem = {ca.cert_pem}});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  ASSERT_EQ(secure.requests().size(), 1u);
  // Shows that the header did go out to the first server; otherwise its absence at the second
  // would prove nothing.
  EXPECT_EQ(secure.requests()[0].header("authorization"), "Bearer secret");
  ASSERT_EQ(plain.requests().size(), 1u);
  const auto landed = plain.requests()[0];
  EXPECT_EQ(landed.target, "/landing");
  for (const char* name : {"authorization", "x-api-key"}) EXPECT_FALSE(landed.header(name)) << name;
}

}  // namespace
}  // namespace vesk_net
