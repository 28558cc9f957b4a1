/*
 * Runs the update client's fetcher against local files and a loopback server that plays one
 * prepared reply per fetch. Each case builds a reply, starts a server for it and passes the URL to
 * a helper, which folds body or error text, success and progress reports into one value to
 * compare. The cases cover the byte limit, HTTP and network errors, redirects, and the time
 * limits, which are shortened so that the slow cases end within seconds.
 */
#include "main/update_fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "framework/loopback/http_server.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_main {
namespace {

using namespace std::chrono_literals;
using vesk_loopback::HttpChunk;
using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;
using vesk_loopback::HttpServerOptions;

struct Fetched {
  std::string body;    // or the shown error
  bool ok = false;
  std::vector<std::uint64_t> progress;
};

// The default limit is 1,048,576 bytes, far above the bodies of the cases that do not test it. A
// failure's text goes into `body`, so one comparison covers either result.
Fetched fetch(const vesk_update::Fetcher& fetcher, const std::string& url, std::uint64_t limit = 1 << 20) {
  Fetched out;
  auto result = fetcher(url, limit, [&](std::uint64_t received) { out.progress.push_back(received); });
  out.ok = result.has_value();
  out.body = result ? *result : to_string(result.error());
  return out;
}

// Holds a single reply, so each fetch gets a server of its own. The server is built directly in
// the caller's variable and need not be movable.
HttpServer serve(HttpReply reply) {
  HttpServerOptions options;
  options.replies = {std::move(reply)};
  return HttpServer(std::move(options));
}

TEST(UpdateFetcher, LocalFiles) {
  vesk_testing::ScratchDir dir("murmel-fetch");
  const auto file = dir.path() / "feed.json";
  vesk_testing::write_file(file, "0123456789");
  const auto fetcher = make_update_fetcher();

  const auto read = fetch(fetcher, "file://" + file.string());
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.body, "0123456789");
  EXPECT_EQ(read.progress, std::vector<std::uint64_t>{10});

  const std::string missing = "file://" + (dir.path() / "gone").string();
  EXPECT_EQ(fetch(fetcher, missing).body, "download failed: " + missing + ": No such file or directory");
  // The file has 10 bytes, one more than this limit allows.
  EXPECT_EQ(fetch(fetcher, "file://" + file.string(), 9).body,
            "download failed: file://" + file.string() + ": response body exceeds 9 bytes");
}

TEST(UpdateFetcher, HttpAnswersAndFailures) {
  const auto fetcher = make_update_fetcher();
  {
    HttpReply reply;
    reply.chunked = true;
    // Ten chunks of 100 bytes make 1,000. A chunked reply announces no total, so the fetcher
    // learns the size only as the bytes arrive.
    for (int i = 0; i < 10; ++i) reply.chunks.push_back(HttpChunk{std::string(100, static_cast<char>('a' + i)), 1ms});
    auto server = serve(reply);
    const auto got = fetch(fetcher, server.url("/artifact"));
    EXPECT_TRUE(got.ok) << got.body;
    EXPECT_EQ(got.body.size(), 1000u);
    ASSERT_FALSE(got.progress.empty());
    // How many reports come depends on how the bytes arrive, so only their order and the final
    // total are fixed.
    EXPECT_TRUE(std::ranges::is_sorted(got.progress));
    EXPECT_EQ(got.progress.back(), 1000u);
  }
  {
    HttpReply missing;
    missing.status = 404;
    auto server = serve(missing);
    EXPECT_EQ(fetch(fetcher, server.url("/feed.json")).body, "download failed: " + server.url("/feed.json") + ": HTTP 404");
  }
  {
    const std::string url = "http://127.0.0.1:" + std::to_string(vesk_loopback::refused_port()) + "/feed.json";
    EXPECT_EQ(fetch(fetcher, url).body, "download failed: " + url + ": network error");
  }
  {
    HttpReply big;
    big.body = std::string(2000, 'x');
    auto server = serve(big);
    EXPECT_EQ(fetch(fetcher, server.url("/big"), 1000).body,
              "download failed: " + server.url("/big") + ": response body exceeds 1000 bytes");
  }
  {
    HttpReply redirect;
    redirect.status = 302;
    // The fetcher reads file URLs itself, so following this redirect would let a web server's
    // answer become a read of a local file.
    redirect.headers = {{"Location", "file:///etc/passwd"}};
    auto server = serve(redirect);
    const auto got = fetch(fetcher, server.url("/feed.json"));
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.body.find("root:"), std::string::npos);
  }
}

TEST(UpdateFetcher, TheTimeLimitGrowsWithTheSizeAndAStallEndsTheFetch) {
  // Base limit 0.5 s; a 20,000-byte limit at 1,000 bytes/s gives 20 s; a stall ends after 2 s.
  UpdateFetchLimits limits;
  limits.base_limit = 500ms;
  limits.slowest_rate = 1000;
  limits.stall_limit = 2s;
  const auto fetcher = make_update_fetcher(limits);
  {
    // Past the base limit, under the size-based one, and no pause reaching the stall limit.
    HttpReply slow;
    slow.chunked = true;
    // Four pauses of 300 ms come to about 1.2 s, past the 0.5 s base. The time allowed follows
    // from the 20,000-byte limit passed in, not from the 400 bytes sent.
    for (int i = 0; i < 4; ++i) slow.chunks.push_back(HttpChunk{std::string(100, 's'), 300ms});
    auto server = serve(slow);
    const auto got = fetch(fetcher, server.url("/slow"), 20000);
    EXPECT_TRUE(got.ok) << got.body;
    EXPECT_EQ(got.body.size(), 400u);
  }
  {
    HttpReply stalled;
    stalled.chunked = true;
    stalled.chunks = {HttpChunk{"first", 0ms}};
    // Five bytes arrive and then nothing, with the body left open, so the 2 s stall limit acts
    // long before the 20 s one.
    stalled.hold_body_open = true;
    auto server = serve(stalled);
    EXPECT_EQ(fetch(fetcher, server.url("/stall"), 20000).body,
              "download failed: " + server.url("/stall") + ": timed out");
  }
  {
    // Still arriving, byte by byte, when the size-based limit (1 s for 1,000 bytes) runs out.
    HttpReply trickle;
    trickle.chunked = true;
    // All 100 bytes would take about 10 s. The gaps of 100 ms stay far below the stall limit, so
    // only the overall limit can end this fetch.
    for (int i = 0; i < 100; ++i) trickle.chunks.push_back(HttpChunk{"t", 100ms});
    auto server = serve(trickle);
    EXPECT_EQ(fetch(fetcher, server.url("/trickle"), 1000).body,
              "download failed: " + server.url("/trickle") + ": timed out");
  }
}

}  // namespace
}  // namespace murmel_main
