#pragma once
// One HTTP exchange on the calling thread, for workers that own a thread of their own (the host
// services' fetches). Unlike HttpClient, every call makes a fresh libcurl handle, so nothing is
// shared or pooled between fetches, and it follows redirects itself:
//
//   * only http and https are spoken, also after a redirect (a fetch must never read local files
//     or reach other protocols through a URL that hosted UI code names);
//   * at most 10 redirects, all inside the one time limit; 303, and 301 or 302 after a POST,
//     continue as GET without a body, every other redirect keeps the method and the body;
//   * once a redirect leaves the first origin (scheme, host name or port), none of the request's
//     own headers is sent any more: they may be credentials meant for that origin alone, and an
//     https origin's must never go out in the clear over http.
//
// 4xx and 5xx are responses. Header names and values are checked before anything is sent.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/net/http_client.h"

namespace vesk_net {

enum class FetchMethod : std::uint8_t { get, post, put, del };
std::string_view method_name(FetchMethod method);  // "GET", "POST", "PUT", "DELETE"

inline constexpr std::chrono::milliseconds kFetchTimeLimit{15000};
inline constexpr std::size_t kFetchBodyLimit = 10 * 1024 * 1024;
inline constexpr int kFetchRedirectLimit = 10;

struct FetchRequest {
  FetchMethod method = FetchMethod::get;
  std::string url;
  std::vector<Header> headers;  // sent in this order
  std::string body;             // POST and PUT always send it; GET and DELETE only when not empty
};

struct FetchOptions {
  std::chrono::milliseconds time_limit = kFetchTimeLimit;  // the whole exchange, redirects included
  std::size_t body_limit = kFetchBodyLimit;
  std::vector<std::string> extra_roots_pem{};  // PEM CA certificates trusted besides the system's (tests)
  // Called on the calling thread with the body bytes received so far, as they arrive.
  std::function<void(std::uint64_t received)> progress{};
  // When set, a transfer that receives no body byte for this long ends as a timeout. It is
  // checked in libcurl's transfer callback, which runs at least about once a second.
  std::optional<std::chrono::milliseconds> stall_limit{};
};

struct FetchResponse {
  unsigned status = 0;
  // Names in lower case, in the order received; a value with a byte outside tab and 0x20 to 0x7E
  // is left out.
  std::vector<Header> headers;
  std::string body;
};

enum class FetchErrorKind : std::uint8_t { timeout, network, protocol };

struct FetchError {
  FetchErrorKind kind = FetchErrorKind::protocol;
  std::string message;  // libcurl's text or ours; empty for timeout and network
  bool operator==(const FetchError&) const = default;
};

// Texts of our own for what the redirect rules refuse.
inline constexpr std::string_view kRedirectSchemeRefused = "redirect to a scheme other than http or https refused";
inline constexpr std::string_view kTooManyRedirects = "more than 10 redirects";

// Call install_tls_provider() once before.
std::expected<FetchResponse, FetchError> fetch_blocking(const FetchRequest& request, const FetchOptions& options = {});

// The redirect rule above: whether `next_url` lies outside the scheme, host and port of
// `first_url` (default ports filled in, names compared without regard to case). A URL that does
// not parse counts as outside.
bool redirect_leaves_origin(const std::string& first_url, const std::string& next_url);

// The response-header rule above for one value.
bool is_kept_header_value(std::string_view value);

}  // namespace vesk_net
