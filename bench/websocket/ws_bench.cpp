// Round trips on loopback: a 640-byte binary frame (20 ms of 16 kHz audio) echoed through our
// WebSocket client, against libcurl's easy interface fetching a small body of the same size on a
// kept-alive connection. Both count one request and its answer as one item.
//
// Target: BM_WebSocketBinaryEcho at least 0.9x the items_per_second of BM_CurlEasySmallRequest in
// the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdexcept>

#include "framework/loopback/http_server.h"
#include "framework/loopback/ws_server.h"
#include "framework/net/tls.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_client.h"

namespace {

namespace asio = boost::asio;
constexpr std::size_t FRAME_BYTES = 640;

asio::awaitable<std::size_t> echo_loop(benchmark::State& state, std::string url) {
  auto client = vesk_websocket::WsClient::create();
  if (!client) throw std::runtime_error(client.error());
  vesk_websocket::ConnectRequest request;
  request.url = std::move(url);
  auto conn = co_await client->connect(std::move(request), std::chrono::seconds(5));
  if (!conn) throw std::runtime_error(to_string(conn.error()));
  const std::string frame(FRAME_BYTES, '\x2a');
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto sent = co_await conn->send_binary(frame);
    if (!sent) throw std::runtime_error(to_string(sent.error()));
    auto echo = co_await conn->read();
    if (!echo || !std::holds_alternative<vesk_websocket::BinaryMessage>(*echo)) {
      throw std::runtime_error("no echo");
    }
    bytes += std::get<vesk_websocket::BinaryMessage>(*echo).bytes.size();
  }
  co_return bytes;
}

void BM_WebSocketBinaryEcho(benchmark::State& state) {
  vesk_loopback::WsServerOptions options;
  options.echo = true;
  options.lifetime = std::chrono::hours(1);
  vesk_loopback::WsServer server(options);
  auto runtime = vesk_runtime::Runtime::start().value();
  // The benchmark loop runs inside the task; the benchmark thread waits for it.
  auto bytes = runtime.block_on(echo_loop(state, server.url("/echo")));
  if (!bytes) state.SkipWithError(vesk_runtime::to_string(bytes.error()).c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WebSocketBinaryEcho)->UseRealTime();

size_t sink(char*, size_t size, size_t count, void* bytes) {
  *static_cast<std::size_t*>(bytes) += size * count;
  return size * count;
}

void BM_CurlEasySmallRequest(benchmark::State& state) {
  vesk_net::install_tls_provider();
  vesk_loopback::HttpReply reply;
  reply.body = std::string(FRAME_BYTES, 'x');
  vesk_loopback::HttpServerOptions options;
  options.replies = {reply};
  options.lifetime = std::chrono::hours(1);
  vesk_loopback::HttpServer server(options);
  const auto url = server.url("/small");
  CURL* easy = curl_easy_init();
  std::size_t bytes = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &sink);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) {
      state.SkipWithError("curl_easy_perform failed");
      break;
    }
  }
  curl_easy_cleanup(easy);
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlEasySmallRequest)->UseRealTime();

}  // namespace
