#pragma once
// The two account clients: the account service's (sign-in, tokens, device approval) and the
// product API's (account information and deletion), and the form post of the OAuth endpoints.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/account/account_error.h"
#include "framework/net/http_client.h"
#include "framework/runtime/runtime.h"

namespace murmel {

inline constexpr std::string_view DEVICE_AUTHORIZATION_PATH = "/v1/oauth/device_authorization";
inline constexpr std::string_view TOKEN_PATH = "/v1/oauth/token";
inline constexpr std::string_view REVOKE_PATH = "/v1/oauth/revoke";
inline constexpr std::string_view PASSWORD_SIGN_IN_PATH = "/v1/client/sign-in/password";
inline constexpr std::string_view DEVICE_APPROVAL_PATH = "/v1/oauth/device/approve";
inline constexpr std::string_view ME_PATH = "/v1/me";

inline constexpr std::string_view OAUTH_SCOPE = "openid offline_access";
inline constexpr std::string_view DEVICE_CODE_GRANT = "urn:ietf:params:oauth:grant-type:device_code";
// Names this application to the password sign-in endpoint.
inline constexpr std::string_view PASSWORD_SIGN_IN_INSTANCE = "murmel-7c3e9a5d";
inline constexpr std::string_view NATIVE_USER_AGENT = "Murmel/native-account";

// The account service's client, shared read-only by the service and every account task.
struct OAuthClient {
  std::string base_url;  // no trailing "/"
  std::string client_id;
  std::chrono::seconds slow_down_step{5};
  std::shared_ptr<vesk_net::HttpClient> http;
  // CA certificates trusted besides the system store by clients built for this one (tests only).
  std::vector<std::string> extra_roots_pem;
};

// The product API's account client.
struct AccountApi {
  std::string base_url;  // no trailing "/"
  std::shared_ptr<vesk_net::HttpClient> http;
};

// `base_url` without its trailing "/"s.
std::string without_trailing_slashes(std::string_view base_url);

// The records with their base URLs' trailing "/"s removed, so that base + path never doubles one.
OAuthClient make_oauth_client(std::string_view base_url, std::string client_id,
                              std::shared_ptr<vesk_net::HttpClient> http, std::vector<std::string> extra_roots_pem = {});
AccountApi make_account_api(std::string_view base_url, std::shared_ptr<vesk_net::HttpClient> http);

// Installs the TLS provider, then builds a client with a 5 s connect and a 20 s request limit and
// `user_agent` (empty: none is sent). A failure is Network with the client's text.
std::expected<std::shared_ptr<vesk_net::HttpClient>, AccountError> build_account_http_client(
    const vesk_runtime::Handle& runtime, std::vector<std::string> extra_roots_pem = {}, std::string user_agent = {});

// application/x-www-form-urlencoded (vesk::form_url_encode): ASCII letters, digits and "*-._"
// stay, a space becomes "+", every other byte is %XX (upper-case hex). Pairs are joined with "&"
// in the given order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

struct AccountReply {
  std::uint16_t status = 0;
  std::string body;
};

// The most an account answer may hold. Every answer of the account service and the product API's
// account requests is a small JSON document; past this the answer is not read any further.
inline constexpr std::size_t ACCOUNT_ANSWER_LIMIT = 1 << 20;

// The error of an answer longer than ACCOUNT_ANSWER_LIMIT: Unexpected "answer larger than 1 MiB".
AccountError oversized_account_answer();

// POSTs the form to `base_url` + `path` and reads the whole answer. The status is not judged here;
// a failure to send or to read is Network with the HTTP library's text, an answer past
// ACCOUNT_ANSWER_LIMIT oversized_account_answer().
boost::asio::awaitable<std::expected<AccountReply, AccountError>> post_form(
    const OAuthClient& client, std::string_view path, std::vector<std::pair<std::string, std::string>> pairs);

// Sends `request` through `http` and reads the whole answer, the same way.
boost::asio::awaitable<std::expected<AccountReply, AccountError>> send_account_request(
    const vesk_net::HttpClient& http, vesk_net::HttpRequest request);

}  // namespace murmel
