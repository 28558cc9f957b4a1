/*
 * Builds the account clients and carries their requests as whole HTTP exchanges. A form post joins
 * the client's base URL and the path, encodes the pairs and passes the request to the common
 * sender, which reads a bounded answer. Failures to send or read become AccountError values, but
 * an HTTP error status still arrives as an ordinary reply, so callers must check the status
 * themselves.
 */
#include "core/account/account_client.h"

#include "core/speech/tls_provider.h"
#include "framework/base/peer_text.h"

namespace murmel {

std::string without_trailing_slashes(std::string_view base_url) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  // Copies the rest, so the result does not depend on the caller's buffer. "a//" becomes "a", and
  // a base of slashes alone becomes empty.
  return std::string(base_url);
}

OAuthClient make_oauth_client(std::string_view base_url, std::string client_id,
                              std::shared_ptr<vesk_net::HttpClient> http, std::vector<std::string> extra_roots_pem) {
  // Filled by position, so the order must follow the fields of OAuthClient; the 5 s is
  // slow_down_step.
  return OAuthClient{without_trailing_slashes(base_url), std::move(client_id), std::chrono::seconds(5), std::move(http),
                     std::move(extra_roots_pem)};
}

AccountApi make_account_api(std::string_view base_url, std::shared_ptr<vesk_net::HttpClient> http) {
  return AccountApi{without_trailing_slashes(base_url), std::move(http)};
}

std::expected<std::shared_ptr<vesk_net::HttpClient>, AccountError> build_account_http_client(
    const vesk_runtime::Handle& runtime, std::vector<std::string> extra_roots_pem, std::string user_agent) {
  install_tls_provider();
  vesk_net::HttpClientOptions options;
  options.connect_timeout = std::chrono::seconds(5);
  options.request_timeout = std::chrono::seconds(20);
  options.extra_roots_pem = std::move(extra_roots_pem);
  options.user_agent = std::move(user_agent);
  auto client = vesk_net::HttpClient::create(runtime, std::move(options));
  if (!client) return std::unexpected(AccountError::network(client.error()));
  return std::move(*client);
}

// Names and values are both encoded, so a "&" or "=" inside one cannot pass for a separator: ("a",
// "b c"), ("d", "&") gives "a=b+c&d=%26". Repeated names are kept, and no pairs give an empty
// string.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out.push_back('&');
    out += vesk::form_url_encode(pairs[i].first);
    out.push_back('=');
    out += vesk::form_url_encode(pairs[i].second);
  }
  return out;
}

AccountError oversized_account_answer() { return AccountError::unexpected("answer larger than 1 MiB"); }

// The coroutine keeps only a reference to the client, so the caller must keep it alive until the
// awaited result is there.
boost::asio::awaitable<std::expected<AccountReply, AccountError>> send_account_request(
    const vesk_net::HttpClient& http, vesk_net::HttpRequest request) {
  auto response = co_await http.send(std::move(request));
  if (!response) co_return std::unexpected(AccountError::network(vesk_net::to_string(response.error())));
  // The rest of a longer answer is never read (the transfer ends with the response).
  auto body = co_await response->read_within(ACCOUNT_ANSWER_LIMIT);
  if (!body) co_return std::unexpected(AccountError::network(vesk_net::to_string(body.error())));
  // Two layers are unwrapped here: the outer one fails when reading fails, while an empty inner
  // value means the answer passed the limit. Only after both checks may the text be moved out.
  if (!*body) co_return std::unexpected(oversized_account_answer());
  co_return AccountReply{static_cast<std::uint16_t>(response->status()), std::move(**body)};
}

// The client and the path's characters are not copied into the coroutine and must outlive it; the
// pairs are taken by value.
boost::asio::awaitable<std::expected<AccountReply, AccountError>> post_form(
    const OAuthClient& client, std::string_view path, std::vector<std::pair<std::string, std::string>> pairs) {
  vesk_net::HttpRequest request;
  request.method = "POST";
  // The base never ends in "/", so the path has to begin with one.
  request.url = client.base_url + std::string(path);
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  request.body = form_encode(pairs);
  auto reply = co_await send_account_request(*client.http, std::move(request));
  co_return reply;
}

}  // namespace murmel
