#pragma once
// The error of every request the core makes to the account service.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murmel {

// The account service's codes kept as they are when a password sign-in or device approval fails.
// Compared exactly, case included.
inline constexpr std::array<std::string_view, 20> KNOWN_ACCOUNT_CODES = {
    "conflict",           "internal",          "forbidden",           "not_found",
    "locked_out",         "unauthorized",      "rate_limited",        "mfa_required",
    "origin_taken",       "server_error",      "invalid_request",     "invalid_client",
    "invalid_grant",      "invalid_scope",     "invalid_redirect_url", "store_unavailable",
    "unauthorized_client", "unsupported_grant_type", "temporarily_unavailable", "email_settings_incomplete",
};

struct AccountError {
  enum class Kind : std::uint8_t { Network, Declined, Expired, Unverified, SignedOut, Refused, Http, Unexpected };

  Kind kind = Kind::Unexpected;
  // Network: the cause. Http: the service's error code. Unexpected: what was wrong. Otherwise empty.
  std::string detail;
  // Http only: the HTTP status.
  std::uint16_t status = 0;

  static AccountError network(std::string cause) { return {Kind::Network, std::move(cause), 0}; }
  static AccountError declined() { return {Kind::Declined, {}, 0}; }
  static AccountError expired() { return {Kind::Expired, {}, 0}; }
  static AccountError unverified() { return {Kind::Unverified, {}, 0}; }
  static AccountError signed_out() { return {Kind::SignedOut, {}, 0}; }
  static AccountError refused() { return {Kind::Refused, {}, 0}; }
  static AccountError http(std::string code, std::uint16_t status) { return {Kind::Http, std::move(code), status}; }
  static AccountError unexpected(std::string detail) { return {Kind::Unexpected, std::move(detail), 0}; }

  // Http with the code kept when it is one of KNOWN_ACCOUNT_CODES, else (or without one) "unknown".
  static AccountError http_with_known_code(std::optional<std::string_view> code, std::uint16_t status);

  bool operator==(const AccountError&) const = default;
};

// The display text of each kind; the service's words in it pass through vesk::peer_text, so they
// stay on one line of bounded length.
std::string to_string(const AccountError& error);

// Http with the code found in an error answer's body: {"error": {"code": "..."}} or {"error": "..."};
// "unknown" when there is none or the body is not JSON. The code is not checked against the known ones.
AccountError parse_account_error_body(std::string_view body, std::uint16_t status);

// Http from an answer of the password sign-in endpoints: the top-level string member "code" of
// an object body, kept only when it is one of KNOWN_ACCOUNT_CODES, else (or without one) "unknown".
AccountError parse_native_error_body(std::string_view body, std::uint16_t status);

// The error a password sign-in or device approval reports for a failure of its requests: a failed
// request becomes Network "native account request failed", an answer not understood Unexpected
// "invalid OAuth response", a service error keeps its status with its code limited to the known
// ones, and the kinds without data are kept.
AccountError map_native_error(const AccountError& error);

// `error` with its text replaced when it repeats `secret` in any form a request carries it in
// (vesk::repeats_secret: raw, as a header value, form- or percent-encoded): an Http code becomes
// "unknown", another kind's text "(withheld: it repeated a credential)". An empty secret changes
// nothing. Every account request applies it, for each secret it sent, before its error is kept.
AccountError without_secret(AccountError error, std::string_view secret);

}  // namespace murmel
