#include "main/update_fetcher.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "framework/net/blocking_fetch.h"
#include "framework/net/tls.h"

namespace murmel_main {
namespace {

using vesk_update::UpdateError;

std::unexpected<UpdateError> download_failure(std::string_view url, std::string_view reason) {
  return std::unexpected(UpdateError{UpdateError::Download{fmt::format("{}: {}", url, reason)}});
}

std::string body_limit_text(std::uint64_t limit) { return fmt::format("response body exceeds {} bytes", limit); }

std::expected<std::string, UpdateError> read_local(std::string_view url, std::uint64_t limit,
                                                   const vesk_update::FetchProgress& progress) {
  // The rest of the URL is the path as it stands, without percent-decoding.
  const std::string path(url.substr(std::string_view("file://").size()));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return download_failure(url, std::strerror(errno));
  std::string body;
  char buffer[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    if (n > 0) {
      // The subtraction cannot wrap, because the body never grows past the limit: with a limit of
      // 10 and 8 bytes held, 2 more fit and 3 fail.
      if (n > limit - body.size()) return download_failure(url, body_limit_text(limit));
      body.append(buffer, n);
    }
    // A short read means the end or an error, and ferror tells them apart. A file of exactly 64
    // KiB takes a second pass that reads 0 bytes.
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) return download_failure(url, std::strerror(errno));
      break;
    }
  }
  progress(body.size());
  return body;
}

}  // namespace

vesk_update::Fetcher make_update_fetcher(UpdateFetchLimits limits) {
  return [limits](std::string_view url, std::uint64_t byte_limit,
                  const vesk_update::FetchProgress& progress) -> std::expected<std::string, UpdateError> {
    if (url.starts_with("file://")) return read_local(url, byte_limit, progress);
    static std::once_flag tls;
    std::call_once(tls, [] { vesk_net::install_tls_provider(); });

    vesk_net::FetchOptions options;
    // A configured rate of 0 would divide by zero below.
    const std::uint64_t rate = std::max<std::uint64_t>(limits.slowest_rate, 1);
    // Multiplying first keeps the precision, and the guard keeps that product from overflowing. At
    // 64 KiB/s, 100 MiB gives 1,600,000 ms, which replaces a base of 15,000 ms; 64 KiB gives 1,000
    // ms, so the base stands.
    const std::uint64_t size_ms = byte_limit <= UINT64_MAX / 1000 ? byte_limit * 1000 / rate : byte_limit / rate * 1000;
    const auto for_size = std::chrono::milliseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(size_ms, INT64_MAX / 2)));
    options.time_limit = std::max(limits.base_limit, for_size);
    options.body_limit = static_cast<std::size_t>(byte_limit);
    options.stall_limit = limits.stall_limit;
    options.progress = [&progress](std::uint64_t received) { progress(received); };
    vesk_net::FetchRequest request;
    request.url = std::string(url);
    auto response = vesk_net::fetch_blocking(request, options);
    if (!response) {
      switch (response.error().kind) {
        case vesk_net::FetchErrorKind::timeout:
          return download_failure(url, "timed out");
        case vesk_net::FetchErrorKind::network:
          return download_failure(url, "network error");
        case vesk_net::FetchErrorKind::protocol:
          return download_failure(url, response.error().message);
      }
    }
    if (response->status < 200 || response->status > 299) return download_failure(url, fmt::format("HTTP {}", response->status));
    return std::move(response->body);
  };
}

}  // namespace murmel_main
