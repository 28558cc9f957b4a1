// Small GET requests on loopback: our client against libcurl's easy interface, same server.
//
// Target: BM_OurClient at least 0.9x the items_per_second of BM_CurlEasy in the same run. Both
// send the same request bytes: the reference carries the client's user agent and its empty
// Expect header (which keeps libcurl from ever waiting for "100 Continue"), since formatting
// those fields is part of what every request costs.
#include "framework/loopback/http_server.h"
#include "framework/net/http_client.h"
#include "framework/net/tls.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <stdexcept>

namespace {

namespace asio = boost::asio;

vesk_loopback::HttpServer& server() {
  static vesk_loopback::HttpServer s({.replies = {vesk_loopback::HttpReply{.body = std::string(64, 'x')}},
                                      .lifetime = std::chrono::hours(1)});
  return s;
}

asio::awaitable<std::size_t> get_many(std::shared_ptr<vesk_net::HttpClient> client, std::string url, int count) {
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    auto response = co_await client->send(vesk_net::HttpRequest::get(url));
    if (!response) throw std::runtime_error(response.error().message);
    auto body = co_await response->read_all();
    if (!body) throw std::runtime_error(body.error().message);
    bytes += body->size();
  }
  co_return bytes;
}

void BM_OurClient(benchmark::State& state) {
  vesk_net::install_tls_provider();
  auto runtime = vesk_runtime::Runtime::start().value();
  auto client = vesk_net::HttpClient::create(runtime.handle()).value();
  const auto url = server().url("/small");
  constexpr int kBatch = 100;
  for (auto _ : state) {
    auto bytes = runtime.block_on(get_many(client, url, kBatch));
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

size_t sink(char*, size_t size, size_t count, void* bytes) {
  *static_cast<std::size_t*>(bytes) += size * count;
  return size * count;
}

void BM_CurlEasy(benchmark::State& state) {
  vesk_net::install_tls_provider();
  const auto url = server().url("/small");
  CURL* easy = curl_easy_init();
  std::size_t bytes = 0;
  const std::string user_agent = vesk_net::HttpClientOptions{}.user_agent;
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &sink);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
  constexpr int kBatch = 100;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (curl_easy_perform(easy) != CURLE_OK) {
        state.SkipWithError("request failed");
        break;
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The rate is on the wall clock; the CPU column is the whole process's (client, reactor and the
// server together), which on a busy machine reads steadier than the rate: the server's share is
// the same on both rows.
BENCHMARK(BM_OurClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
