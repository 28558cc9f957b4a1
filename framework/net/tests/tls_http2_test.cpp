/*
 * Checks the HTTP client's TLS verification and HTTP/2 behaviour against real servers on the
 * loopback address. The tests drive requests through one coroutine, which flattens a response or
 * its failure into a plain Result that the test thread can assert on after block_on returns.
 * Certificate checks use in-process servers, while the HTTP/2 tests spawn an nghttpd child process
 * and count lines in its frame log, because pings and stream numbers do not show in a response.
 * The fixture installs the TLS provider before a test body creates its first client.
 */
#include "framework/net/http_client.h"

#include "framework/loopback/http_server.h"
#include "framework/loopback/test_ca.h"
#include "framework/net/tls.h"
#include "framework/runtime/deadline.h"

#include <boost/asio/ip/tcp.hpp>

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_loopback::HttpServer;
using vesk_net::HttpClient;
using vesk_net::HttpClientOptions;
using vesk_net::HttpErrorKind;
using vesk_net::HttpRequest;

struct Result {
  unsigned status = 0;
  std::string body;
  std::string version;
  // Empty on success. If only reading the body failed, status and version are still filled in
  // beside the error.
  std::optional<vesk_net::HttpError> error;
};

// Both parameters are taken by value so that they live in the coroutine frame; a reference could
// dangle once the caller's expression ends and the coroutine is still suspended.
asio::awaitable<Result> fetch(std::shared_ptr<HttpClient> client, std::string url) {
  Result out;
  auto response = co_await client->send(HttpRequest::get(std::move(url)));
  if (!response) {
    out.error = response.error();
    co_return out;
  }
  out.status = response->status();
  out.version = response->http_version();
  auto body = co_await response->read_all();
  if (body) out.body = *body;
  else out.error = body.error();
  co_return out;
}

struct TlsTest : ::testing::Test {
  TlsTest() : runtime(vesk_runtime::Runtime::start().value()) { vesk_net::install_tls_provider(); }
  // Request failures come back in Result::error, so the two value() calls cover only client
  // creation and the running of the task itself.
  Result get(const std::string& url, HttpClientOptions options) {
    auto client = HttpClient::create(runtime.handle(), std::move(options)).value();
    return runtime.block_on(fetch(client, url)).value();
  }
  vesk_runtime::Runtime runtime;
};

TEST_F(TlsTest, ThePeerAndItsHostNameAreAlwaysChecked) {
  const auto& ca = vesk_loopback::test_ca();
  auto server_with = [](const vesk_loopback::CertifiedKey& key) {
    vesk_loopback::HttpServerOptions options;
    options.replies = {vesk_loopback::HttpReply{.body = "secure"}};
    options.tls = vesk_loopback::HttpTls{key.cert_pem, key.key_pem};
    return std::make_unique<HttpServer>(std::move(options));
  };
  // The three servers stay alive in these locals until the loop ends, so a rejected case fails
  // against a listening server and not a closed port.
  auto good = server_with(ca.server);
  auto self_signed = server_with(ca.self_signed);
  auto wrong_host = server_with(ca.wrong_host);
  // The last two cases keep this root as well, so their rejection cannot be put down to the test
  // CA being absent.
  const HttpClientOptions with_ca{.extra_roots_pem = {ca.cert_pem}};
  struct Case {
    std::string url;
    HttpClientOptions options;
    bool accepted;
  } cases[] = {
      {good->url("/"), with_ca, true},
      {good->url("/", "localhost"), with_ca, true},
      {good->url("/"), HttpClientOptions{}, false},  // the test CA is not a system root
      {self_signed->url("/"), with_ca, false},
      {wrong_host->url("/"), with_ca, false},
  };
  for (const auto& c : cases) {
    auto out = get(c.url, c.options);
    if (c.accepted) {
      // The streamed message is evaluated only when the assertion fails, so the empty optional is
      // not dereferenced on success.
      ASSERT_FALSE(out.error) << c.url << ": " << out.error->message;
      EXPECT_EQ(out.body, "secure");
    } else {
      ASSERT_TRUE(out.error) << c.url;
      EXPECT_EQ(out.error->kind, HttpErrorKind::NoResponse) << out.error->message;
    }
  }
}

// nghttpd serving h2 over TLS on 127.0.0.1, with its verbose frame log in a file.
class Nghttpd {
 public:
  explicit Nghttpd(const std::filesystem::path& dir) : log_(dir / "nghttpd.log") {
    const auto& ca = vesk_loopback::test_ca();
    std::filesystem::create_directories(dir / "htdocs");
    std::ofstream(dir / "htdocs" / "index.html") << "h2 hello";
    // The port is settled before the spawn because the argument list, the readiness probe and
    // url() must all use the same number.
    port_ = vesk_loopback::refused_port();
    const std::string port = std::to_string(port_);
    const std::string docroot = "--htdocs=" + (dir / "htdocs").string();
    const std::string key = ca.server.key_file.string();
    const std::string cert = ca.server.cert_file.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child becomes the log file, truncated on open so that counts start from
    // nothing.
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"nghttpd", "-v", "--address=127.0.0.1", docroot, port, key, cert};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must be complete before this loop and
    // must outlive the spawn call. The null entry ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    started_ = posix_spawnp(&pid_, "nghttpd", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // A successful spawn only means that the process exists; started() turns true once the port
    // accepts a connection.
    if (started_) started_ = wait_listening();
  }
  ~Nghttpd() {
    // Also runs when the child was spawned but never began listening. The waitpid after the signal
    // reaps it, so no zombie is left behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  bool started() const { return started_; }
  std::string url(std::string_view path) const { return fmt::format("https://127.0.0.1:{}{}", port_, path); }
  // Reads the file afresh on each call, so two calls around a wait show what the running server
  // logged in between.
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  bool wait_listening() {
    // Up to 250 attempts with 20 ms pauses give the server about 5 seconds. Each attempt uses a
    // new socket, and the connect is synchronous, so the io_context is never run.
    for (int i = 0; i < 250; ++i) {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      boost::system::error_code ec;
      socket.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
      if (!ec) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::filesystem::path log_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool started_ = false;
};

// Advancing by one character also counts overlapping matches: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

TEST_F(TlsTest, Http2RequestAndKeepAlivePingsOnAnIdleConnection) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vesk-net-h2-{}", getpid());
  Nghttpd server(dir);
  ASSERT_TRUE(server.started()) << "nghttpd did not start";
  auto client = HttpClient::create(runtime.handle(), {.http2_keepalive_interval = 100ms,
                                                      .extra_roots_pem = {vesk_loopback::test_ca().cert_pem}})
                    .value();
  auto out = runtime.block_on(fetch(client, server.url("/index.html"))).value();
  ASSERT_FALSE(out.error) << out.error->message;
  EXPECT_EQ(out.status, 200u);
  EXPECT_EQ(out.version, "2");
  EXPECT_EQ(out.body, "h2 hello");
  // libcurl 7.88's curl_easy_upkeep only visits the connection pool of the easy handle's own
  // internal multi (the one curl_easy_perform makes). The pool of an application's multi handle
  // (ours), and a share's connection cache (CURL_LOCK_DATA_CONNECT) as well, are never visited,
  // and there is no multi or share counterpart of the call: no PING can be sent on our
  // connections. Later libcurl looks up the pool the handle really uses.
  if (curl_version_info(CURLVERSION_NOW)->version_num < 0x080a00) {
    GTEST_SKIP() << "libcurl " << curl_version_info(CURLVERSION_NOW)->version
                 << " upkeeps only curl_easy_perform's own pool: no HTTP/2 keep-alive pings on a multi handle's "
                    "or a share's connections";
  }
  // Flags 0x00 selects pings sent by the client, since an acknowledgement carries flag 0x01. This
  // baseline leaves out pings that arrived before the idle period.
  const auto pings_after_request = count(server.log(), "recv PING frame <length=8, flags=0x00");
  // No request is open now; the pooled connection must still be pinged.
  std::this_thread::sleep_for(700ms);
  const auto pings_idle = count(server.log(), "recv PING frame <length=8, flags=0x00");
  // 700 ms spans about seven 100 ms intervals; asking for only two more pings leaves room for a
  // slow machine.
  EXPECT_GE(pings_idle, pings_after_request + 2) << server.log();
  std::filesystem::remove_all(dir);
}


TEST_F(TlsTest, TwoHttp2RequestsStartedTogetherShareOneConnection) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vesk-net-h2-share-{}", getpid());
  Nghttpd server(dir);
  ASSERT_TRUE(server.started()) << "nghttpd did not start";
  auto client = HttpClient::create(runtime.handle(), {.extra_roots_pem = {vesk_loopback::test_ca().cert_pem}}).value();
  // The lambda captures nothing and takes its state as parameters, which are copied into the
  // coroutine frame. Captures would stay in the lambda object instead and need it to outlive the
  // coroutine.
  auto both = [](std::shared_ptr<HttpClient> c, std::string url) -> asio::awaitable<std::vector<Result>> {
    // Both requests are under way before either connection could be up.
    auto first = vesk_runtime::Handle::current()->spawn(fetch(c, url));
    auto second = vesk_runtime::Handle::current()->spawn(fetch(c, url));
    std::vector<Result> out;
    auto a = co_await first.join();
    // A task whose join fails adds no entry, so the size check on the results catches it.
    if (a) out.push_back(*a);
    auto b = co_await second.join();
    if (b) out.push_back(*b);
    co_return out;
  };
  auto results = runtime.block_on(both(client, server.url("/index.html"))).value();
  ASSERT_EQ(results.size(), 2u);
  for (const auto& r : results) {
    ASSERT_FALSE(r.error) << r.error->message;
    EXPECT_EQ(r.version, "2");
    EXPECT_EQ(r.body, "h2 hello");
  }
  // Every connection's first request is its stream 1: one connection carried both requests, the
  // second one waited for the first connection's answer on multiplexing instead of opening its own.
  const auto log = server.log();
  // Client streams have odd numbers, so a shared connection logs streams 1 and 3 once each. Two
  // connections would log stream 1 twice and stream 3 not at all.
  EXPECT_EQ(count(log, "recv (stream_id=1) :method: GET"), 1u) << log;
  EXPECT_EQ(count(log, "recv (stream_id=3) :method: GET"), 1u) << log;
  std::filesystem::remove_all(dir);
}

}  // namespace
