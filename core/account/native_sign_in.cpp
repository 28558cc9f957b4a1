/*
 * Signs in with e-mail and password by playing both sides of the device flow. sign_in_steps opens
 * a password session, requests a device code, approves that code with the session's token and then
 * polls for the final tokens. Each step needs a value from an earlier one, and the first failure
 * ends the chain. native_request carries the two JSON posts, while the device code and token
 * requests reuse the browser sign-in's functions and have their errors passed through
 * map_native_error. native_sign_in reports the single outcome.
 */
#include "core/account/native_sign_in.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <utility>

#include "framework/base/white_space.h"
#include "framework/json/writer.h"

namespace murmel {
namespace {

constexpr std::string_view kRequestFailed = "native account request failed";

std::string password_sign_in_body(std::string_view email, std::string_view password) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.begin_object();
  out.key("email");
  out.string(vesk::trim_white_space(email));
  out.key("password");
  out.string(password);
  out.key("session_mode");
  out.string("browser");
  out.end_object();
  return out.take();
}

std::string device_approval_body(std::string_view user_code) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.begin_object();
  out.key("user_code");
  out.string(user_code);
  out.end_object();
  return out.take();
}

boost::asio::awaitable<std::expected<TokenResponse, AccountError>> sign_in_steps(const OAuthClient& shared,
                                                                                 const std::string& email,
                                                                                 const std::string& password,
                                                                                 PollTiming timing) {
  // The HTTP client is built on the runtime this coroutine runs on; outside a runtime the sign-in
  // ends as a network error before anything is sent.
  const std::optional<vesk_runtime::Handle> runtime = vesk_runtime::Handle::current();
  if (!runtime) co_return std::unexpected(AccountError::network(std::string(kRequestFailed)));
  auto http = build_account_http_client(*runtime, shared.extra_roots_pem, std::string(NATIVE_USER_AGENT));
  if (!http) co_return std::unexpected(AccountError::network(std::string(kRequestFailed)));
  // Takes the shared client's settings but its own HTTP client, so the device code and polling
  // requests below also go out through that one.
  const OAuthClient native{shared.base_url, shared.client_id, shared.slow_down_step, *http, shared.extra_roots_pem};

  // The parsed view points into this text, which must outlive it.
  const std::string sign_in_address = native.base_url + std::string(PASSWORD_SIGN_IN_PATH);
  auto parsed = boost::urls::parse_absolute_uri(sign_in_address);
  if (!parsed) co_return std::unexpected(AccountError::unexpected("invalid account service URL"));
  // An owning copy is needed because the parsed result is a read-only view, and the query
  // parameter is appended next.
  boost::urls::url url(*parsed);
  url.params().append({"instance", PASSWORD_SIGN_IN_INSTANCE});

  auto sign_in = vesk_net::HttpRequest::post_json(std::string(url.buffer()), password_sign_in_body(email, password));
  auto session_body = co_await native_request(*native.http, std::move(sign_in));
  if (!session_body) co_return std::unexpected(session_body.error());
  // Read directly rather than with read_account_message, so that a fixed message takes the place
  // of the reader's text.
  auto session = vesk_json::record_from_text<PasswordSession>(*session_body);
  if (!session) co_return std::unexpected(AccountError::unexpected("invalid password session"));
  // The record only demands that the members are present as strings, so empty ones have to be
  // caught here.
  if (session->session.token.empty() || session->user.id.empty()) {
    co_return std::unexpected(AccountError::unexpected("incomplete password session"));
  }
  // Checked before a device code is requested, so an unverified account starts no device flow.
  if (!session->user.email_verified) co_return std::unexpected(AccountError::unverified());

  auto code = co_await oauth_device_start(native);
  if (!code) co_return std::unexpected(map_native_error(code.error()));

  auto approve = vesk_net::HttpRequest::post_json(native.base_url + std::string(DEVICE_APPROVAL_PATH),
                                                  device_approval_body(code->user_code));
  // The password session's token serves only to authorise this approval; the tokens reported at
  // the end come from polling.
  approve.headers.push_back({"Authorization", "Bearer " + session->session.token});
  auto approval_body = co_await native_request(*native.http, std::move(approve));
  if (!approval_body) co_return std::unexpected(approval_body.error());
  auto approval = vesk_json::record_from_text<ApprovedDevice>(*approval_body);
  if (!approval) co_return std::unexpected(AccountError::unexpected("invalid device approval"));
  // Both conditions must hold: the answer has to name the code just sent, and its decision has to
  // be exactly "approved". Otherwise no polling starts.
  if (approval->user_code != code->user_code || approval->decision != "approved") {
    co_return std::unexpected(AccountError::unexpected("device approval did not match this sign-in"));
  }

  // Although the code is already approved, the first poll still waits one full interval.
  auto tokens = co_await oauth_poll_token(native, *code, std::move(timing));
  if (!tokens) co_return std::unexpected(map_native_error(tokens.error()));
  co_return std::move(*tokens);
}

}  // namespace

boost::asio::awaitable<std::expected<std::string, AccountError>> native_request(const vesk_net::HttpClient& http,
                                                                               vesk_net::HttpRequest request) {
  auto reply = co_await send_account_request(http, std::move(request));
  // The transport's own error text is dropped in favour of the fixed one.
  if (!reply) co_return std::unexpected(AccountError::network(std::string(kRequestFailed)));
  if (reply->status != 200) co_return std::unexpected(parse_native_error_body(reply->body, reply->status));
  co_return std::move(reply->body);
}

// The e-mail and password are taken by value so that they live in this coroutine's frame;
// sign_in_steps only refers to them across its suspensions.
boost::asio::awaitable<void> native_sign_in(AccountReporter report, std::shared_ptr<const OAuthClient> client,
                                            std::string email, std::string password, std::uint64_t attempt,
                                            PollTiming timing) {
  auto result = co_await sign_in_steps(*client, email, password, std::move(timing));
  report(AccountUpdate{AccountUpdate::SignInResult{std::move(result), attempt}});
}

}  // namespace murmel
