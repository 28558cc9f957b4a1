#pragma once
// The HTTP/1.1 and HTTP/2 client: libcurl's multi interface driven from the engine runtime.
//
//   vesk_net::install_tls_provider();
//   auto client = vesk_net::HttpClient::create(runtime.handle(), {.connect_timeout = 3s, .request_timeout = 60s});
//   auto response = co_await client->send(vesk_net::HttpRequest::post_json(url, R"({"a":1})"));
//   if (response) while (auto chunk = co_await response->next_chunk()) { ... }
//
// One client holds one connection pool. Its transfers run in a driver task on the runtime; the
// awaiting coroutines may run anywhere on that runtime. TLS always checks the peer's certificate
// chain and host name (system CA store; tests add their own roots). Only http and https URLs are
// used. Redirects are not followed.
//
// Errors say how far the exchange got: InvalidRequest (nothing was sent), NoResponse (no response
// arrived), Body (the body was being read). Dropping an HttpResponse (or aborting the task waiting
// on it) removes the transfer at once: an unfinished HTTP/1.1 body closes its connection.
#include "framework/net/http_error.h"
#include "framework/runtime/runtime.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk_net {

struct Header {
  std::string name{};
  std::string value{};
  friend bool operator==(const Header&, const Header&) = default;
};

// One part of a multipart/form-data body.
struct MultipartPart {
  std::string name{};
  std::string data{};
  std::optional<std::string> file_name{};
  std::optional<std::string> content_type{};
};

struct Multipart {
  std::vector<MultipartPart> parts{};
};

struct HttpRequest {
  std::string method = "GET";
  std::string url{};
  std::vector<Header> headers{};
  // No body, raw bytes (give the content type as a header), or a multipart form.
  std::variant<std::monostate, std::string, Multipart> body{};

  static HttpRequest get(std::string url);
  // A JSON text as the body, with "content-type: application/json".
  static HttpRequest post_json(std::string url, std::string json);
  static HttpRequest post_multipart(std::string url, Multipart form);
};

enum class HttpVersion { Http1_1, Http2Tls /* HTTP/2 over TLS when the server offers it */, Http2PriorKnowledge };

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{0};  // 0: libcurl's default
  std::chrono::milliseconds request_timeout{0};  // the whole exchange, body included; 0: none
  std::chrono::seconds pool_idle_timeout{118};   // idle pooled connections are closed after this
  std::optional<std::chrono::seconds> tcp_keepalive_idle{};               // none: no TCP keep-alive
  std::optional<std::chrono::milliseconds> http2_keepalive_interval{};    // pings, also while idle
  bool system_roots = true;                   // trust the system CA store
  std::vector<std::string> extra_roots_pem{};   // PEM CA certificates trusted besides (tests)
  HttpVersion version = HttpVersion::Http2Tls;
  std::string user_agent = "murmel";
};

namespace detail {
class Transfer;
class DriverLink;
}  // namespace detail

// A response whose body is read as it arrives.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();  // an unfinished transfer is removed (its HTTP/1.1 connection closes)

  unsigned status() const { return status_; }
  // In the order received; each control character of a value other than tab is a space.
  const std::vector<Header>& headers() const { return headers_; }
  // The first header with this name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // "1.1" or "2".
  const std::string& http_version() const { return version_; }

  // The next piece of the body as it arrived, or nothing at its end. Pieces come in order; a
  // failure after part of the body is a Body error.
  boost::asio::awaitable<std::expected<std::optional<std::string>, HttpError>> next_chunk();
  // The rest of the body, however long it is: only for a peer whose answers are known to be small
  // (a test's own server). Any other peer's answer is read with a limit, as below.
  boost::asio::awaitable<std::expected<std::string, HttpError>> read_all();
  // At most the next `limit` bytes of the body: reading stops once they have arrived, so a huge
  // body costs no more than that (drop the response afterwards to end the transfer).
  boost::asio::awaitable<std::expected<std::string, HttpError>> read_up_to(std::size_t limit);
  // The rest of the body when it holds at most `limit` bytes, nothing when it is longer: for an
  // answer that is used whole or not at all. Reading stops one byte past the limit, so a longer
  // body costs no more than that (drop the response afterwards to end the transfer).
  boost::asio::awaitable<std::expected<std::optional<std::string>, HttpError>> read_within(std::size_t limit);

 private:
  friend class HttpClient;
  // The head is the transfer's, already taken from it.
  HttpResponse(std::shared_ptr<detail::Transfer> transfer, std::shared_ptr<detail::DriverLink> link, unsigned status,
               std::vector<Header> headers, std::string version);
  // The next piece, the end of the body (nothing) or the failure, when the transfer has one now;
  // nothing when the reader has to wait for it.
  std::optional<std::expected<std::optional<std::string>, HttpError>> chunk_now(
      const std::shared_ptr<detail::Transfer>& transfer);

  std::shared_ptr<detail::Transfer> transfer_;
  std::shared_ptr<detail::DriverLink> link_;
  // The whole body has been handed out and the transfer ended well: later reads end at once, and
  // dropping the response has nothing to remove.
  bool ended_ = false;
  unsigned status_ = 0;
  std::vector<Header> headers_;
  std::string version_;
};

class HttpClient {
 public:
  // Starts the client's driver task on `runtime`. Fails with libcurl's text when its state cannot
  // be made. Call install_tls_provider() first.
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(vesk_runtime::Handle runtime,
                                                                        HttpClientOptions options = {});
  ~HttpClient();

  // Sends the request and waits for the response head. Header names and values are checked first
  // (see header_check.h).
  boost::asio::awaitable<std::expected<HttpResponse, HttpError>> send(HttpRequest request) const;

  // Transfers currently running (for tests).
  std::size_t active_transfers() const;

  const HttpClientOptions& options() const { return options_; }

  HttpClient(HttpClientOptions options, std::shared_ptr<detail::DriverLink> link);

 private:
  HttpClientOptions options_;
  std::shared_ptr<detail::DriverLink> link_;
};

}  // namespace vesk_net
