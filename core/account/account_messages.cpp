/*
 * Turns answer bodies of the token endpoint into checked values. parse_token_response reads into a
 * record whose members are all optional and then applies its own rules, so a missing ID token gets
 * a fixed message instead of the reader's text. parse_oauth_error searches the plain JSON tree,
 * because a failed answer may have any shape.
 */
#include "core/account/account_messages.h"

#include "framework/json/json.h"

namespace murmel {
namespace {

// The members of a token answer as they arrive, before the rules of parse_token_response.
struct TokenAnswer {
  std::optional<std::string> id_token;
  std::optional<std::string> refresh_token;
  std::optional<std::uint64_t> expires_in;
};

}  // namespace
}  // namespace murmel

// Namespace murmel is closed around this specialisation because it belongs to vesk_json's
// template, and it must be declared before read_account_message<TokenAnswer> is used below.
template <>
struct vesk_json::JsonRecord<murmel::TokenAnswer> {
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields = std::tuple{
      vesk_json::optional("id_token", &murmel::TokenAnswer::id_token),
      vesk_json::optional("refresh_token", &murmel::TokenAnswer::refresh_token),
      vesk_json::optional("expires_in", &murmel::TokenAnswer::expires_in),
  };
};

namespace murmel {

std::expected<TokenResponse, AccountError> parse_token_response(std::string_view body) {
  auto answer = read_account_message<TokenAnswer>(body);
  if (!answer) return std::unexpected(answer.error());
  if (!answer->id_token || answer->id_token->empty()) {
    return std::unexpected(AccountError::unexpected("the token response has no ID token"));
  }
  TokenResponse tokens{std::move(*answer->id_token), std::move(answer->refresh_token), answer->expires_in.value_or(0)};
  if (tokens.refresh_token && tokens.refresh_token->empty()) tokens.refresh_token.reset();
  return tokens;
}

// A body such as {"error":{"code":"x"}} gives nothing here, since the member is not a string.
std::optional<OAuthError> parse_oauth_error(std::string_view body) {
  auto tree = vesk_json::parse_tree(body);
  if (!tree || !tree->is_object()) return std::nullopt;
  const vesk_json::JsonValue* error = tree->find("error");
  if (error == nullptr || !error->is_string()) return std::nullopt;
  return OAuthError{*error->as_string()};
}

}  // namespace murmel
