// Small GET requests on loopback: our client against libcurl's easy interface, same server, and
// the two alternating with their time ratio.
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

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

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

// One easy handle sending the same request bytes as our client (its user agent, an empty Expect so
// libcurl never waits for "100 Continue") and counting the body bytes; it keeps its connection
// between requests, as our client's pool does. Pinned in place: libcurl holds `bytes`'s address.
struct CurlEasyGetter {
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  std::string user_agent = vesk_net::HttpClientOptions{}.user_agent;
  std::size_t bytes = 0;

  explicit CurlEasyGetter(const std::string& url) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &sink);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
  }
  ~CurlEasyGetter() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  CurlEasyGetter(const CurlEasyGetter&) = delete;
  CurlEasyGetter& operator=(const CurlEasyGetter&) = delete;

  // False at the first request that fails; the rest of the batch is not sent.
  bool get_batch(int count) {
    for (int i = 0; i < count; ++i) {
      if (curl_easy_perform(easy) != CURLE_OK) return false;
    }
    return true;
  }
};

void BM_CurlEasy(benchmark::State& state) {
  vesk_net::install_tls_provider();
  const auto url = server().url("/small");
  CurlEasyGetter curl(url);
  constexpr int kBatch = 100;
  for (auto _ : state) {
    if (!curl.get_batch(kBatch)) state.SkipWithError("request failed");
  }
  benchmark::DoNotOptimize(curl.bytes);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Our client's batch and libcurl's alternating within each iteration, so that a loaded machine
// slows both alike; the median batch times and their ratio, ours_over_reference.
void BM_OurClientBesideCurlEasy(benchmark::State& state) {
  vesk_net::install_tls_provider();
  auto runtime = vesk_runtime::Runtime::start().value();
  auto client = vesk_net::HttpClient::create(runtime.handle()).value();
  const auto url = server().url("/small");
  CurlEasyGetter curl(url);
  constexpr int kBatch = 100;
  const auto elapsed_ms = [](auto begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  };
  std::vector<double> ours_ms;
  std::vector<double> reference_ms;
  for (auto _ : state) {
    const auto ours_begin = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runtime.block_on(get_many(client, url, kBatch)));
    ours_ms.push_back(elapsed_ms(ours_begin));
    const auto reference_begin = std::chrono::steady_clock::now();
    if (!curl.get_batch(kBatch)) state.SkipWithError("request failed");
    reference_ms.push_back(elapsed_ms(reference_begin));
  }
  benchmark::DoNotOptimize(curl.bytes);
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
  };
  const double ours = median(ours_ms);
  const double reference = median(reference_ms);
  state.counters["ours_ms"] = ours;
  state.counters["curl_ms"] = reference;
  state.counters["ours_over_reference"] = ours / reference;
}

// The rate is on the wall clock; the CPU column is the whole process's (client, reactor and the
// server together), which on a busy machine reads steadier than the rate: the server's share is
// the same on both rows.
BENCHMARK(BM_OurClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OurClientBesideCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace
