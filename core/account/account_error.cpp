/*
 * Turns failed account answers into AccountError values and those into display text. Two parsers
 * read the service's code from a body, one accepting any string and the other only the known
 * codes, and both fall back to "unknown" while keeping the status. Later steps narrow an error
 * further: a detail that repeats a credential is replaced, and native sign-in errors are reduced
 * to fixed texts and known codes.
 */
#include "core/account/account_error.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/base/peer_text.h"
#include "framework/json/json.h"

namespace murmel {

AccountError AccountError::http_with_known_code(std::optional<std::string_view> code, std::uint16_t status) {
  // Tests for a value first, so an absent code is never dereferenced. "mfa_required" is kept,
  // while "MFA_required" becomes "unknown".
  const bool known = code.has_value() &&
                     std::find(KNOWN_ACCOUNT_CODES.begin(), KNOWN_ACCOUNT_CODES.end(), *code) != KNOWN_ACCOUNT_CODES.end();
  return http(known ? std::string(*code) : std::string("unknown"), status);
}

std::string to_string(const AccountError& error) {
  using Kind = AccountError::Kind;
  // Has no default, so compilers can warn when a new kind lacks a text; the empty string after it
  // serves only values outside the enumeration.
  switch (error.kind) {
    case Kind::Network:
      return fmt::format("could not reach the sign-in service: {}", vesk::peer_text(error.detail));
    case Kind::Declined:
      return "sign-in was declined in the browser";
    case Kind::Expired:
      return "the sign-in code expired; start again";
    case Kind::Unverified:
      return "verify your email before signing in";
    case Kind::SignedOut:
      return "signed out: sign in again";
    case Kind::Refused:
      return "the account service did not accept the sign-in";
    case Kind::Http:
      return fmt::format("the service answered HTTP {}: {}", error.status, vesk::peer_text(error.detail));
    case Kind::Unexpected:
      return fmt::format("unexpected answer from the service: {}", vesk::peer_text(error.detail));
  }
  return {};
}

AccountError parse_account_error_body(std::string_view body, std::uint16_t status) {
  // Stands unless a string code is found, so broken JSON and missing or wrongly typed members need
  // no branch of their own.
  std::string code = "unknown";
  if (auto tree = vesk_json::parse_tree(body)) {
    if (const vesk_json::JsonValue* error = tree->find("error")) {
      const vesk_json::JsonValue* nested = error->find("code");
      // The nested form is tried first. {"error": {"code": "x"}} and {"error": "x"} both give "x",
      // while {"error": {"code": 5}} matches neither branch and stays "unknown".
      if (nested != nullptr && nested->is_string()) {
        code = *nested->as_string();
      } else if (error->is_string()) {
        code = *error->as_string();
      }
    }
  }
  return AccountError::http(std::move(code), status);
}

AccountError parse_native_error_body(std::string_view body, std::uint16_t status) {
  std::optional<std::string> code;
  if (auto tree = vesk_json::parse_tree(body); tree && tree->is_object()) {
    const vesk_json::JsonValue* member = tree->find("code");
    if (member != nullptr && member->is_string()) code = *member->as_string();
  }
  // Passes a view of the local string, which is fine because the callee copies a code it keeps.
  return AccountError::http_with_known_code(code, status);
}

AccountError without_secret(AccountError error, std::string_view secret) {
  if (!vesk::repeats_secret(error.detail, secret)) return error;
  // An Http detail is a code, so its replacement must be one too; the other kinds hold free text.
  // Kind and status stay as they were.
  error.detail = error.kind == AccountError::Kind::Http ? "unknown" : "(withheld: it repeated a credential)";
  return error;
}

AccountError map_native_error(const AccountError& error) {
  using Kind = AccountError::Kind;
  switch (error.kind) {
    case Kind::Network:
      return AccountError::network("native account request failed");
    case Kind::Unexpected:
      return AccountError::unexpected("invalid OAuth response");
    case Kind::Http:
      // Filters again because parse_account_error_body lets any code through: Http "odd" with 400
      // becomes "unknown" with 400.
      return AccountError::http_with_known_code(error.detail, error.status);
    default:
      // The remaining kinds carry no text from the service. A new kind that does would pass
      // through here unfiltered and needs its own case.
      return error;
  }
}

}  // namespace murmel
