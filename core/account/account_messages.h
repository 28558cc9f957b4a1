#pragma once
// The answers of the account service and the product API's account endpoints, read with the JSON
// module's typed records: a listed member that is missing, given twice or of the wrong type makes
// the answer unreadable; members not listed are ignored; an optional string may be null.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/account/account_error.h"
#include "framework/json/record.h"

namespace murmel {

// The device authorization's answer.
struct DeviceCode {
  std::string device_code;
  std::string user_code;
  std::string verification_uri;
  std::optional<std::string> verification_uri_complete;
  std::uint64_t expires_in = 0;         // seconds the code lives
  std::optional<std::uint64_t> interval;  // seconds between polls; DEFAULT_POLL_INTERVAL_SECONDS when absent

  bool operator==(const DeviceCode&) const = default;
};

inline constexpr std::uint64_t DEFAULT_POLL_INTERVAL_SECONDS = 5;

struct TokenResponse {
  std::string id_token;                      // never empty
  std::optional<std::string> refresh_token;  // never empty when present
  std::uint64_t expires_in = 0;              // seconds; 0 when the answer had none

  bool operator==(const TokenResponse&) const = default;
};

struct OAuthError {
  std::string error;
  bool operator==(const OAuthError&) const = default;
};

struct IdentitySession {
  std::string token;
  bool operator==(const IdentitySession&) const = default;
};
struct IdentityUser {
  std::string id;
  bool email_verified = false;
  bool operator==(const IdentityUser&) const = default;
};
// The password sign-in's answer.
struct PasswordSession {
  IdentitySession session;
  IdentityUser user;
  bool operator==(const PasswordSession&) const = default;
};

// The device approval's answer.
struct ApprovedDevice {
  std::string user_code;
  std::string decision;
  bool operator==(const ApprovedDevice&) const = default;
};

// The account information; the one member read is the user's id.
struct Me {
  std::string user_id;
  bool operator==(const Me&) const = default;
};

// Reads an answer body as `T`; an unreadable one is Unexpected with the reader's text.
template <class T>
std::expected<T, AccountError> read_account_message(std::string_view body) {
  auto read = vesk_json::record_from_text<T>(body);
  if (!read) return std::unexpected(AccountError::unexpected(vesk_json::to_string(read.error())));
  return std::move(*read);
}

// A token answer of HTTP 200. "id_token" missing or empty: Unexpected "the token response has no
// ID token"; an empty "refresh_token" counts as absent; no "expires_in" counts as 0.
std::expected<TokenResponse, AccountError> parse_token_response(std::string_view body);

// The "error" string of an OAuth error answer; nothing when the body is not a JSON object with a
// string member "error".
std::optional<OAuthError> parse_oauth_error(std::string_view body);

}  // namespace murmel

template <>
struct vesk_json::JsonRecord<murmel::DeviceCode> {
  static constexpr std::string_view name = "DeviceCode";
  static constexpr auto fields = std::tuple{
      vesk_json::required("device_code", &murmel::DeviceCode::device_code),
      vesk_json::required("user_code", &murmel::DeviceCode::user_code),
      vesk_json::required("verification_uri", &murmel::DeviceCode::verification_uri),
      vesk_json::optional("verification_uri_complete", &murmel::DeviceCode::verification_uri_complete),
      vesk_json::required("expires_in", &murmel::DeviceCode::expires_in),
      vesk_json::optional("interval", &murmel::DeviceCode::interval),
  };
};

template <>
struct vesk_json::JsonRecord<murmel::IdentitySession> {
  static constexpr std::string_view name = "IdentitySession";
  static constexpr auto fields = std::tuple{vesk_json::required("token", &murmel::IdentitySession::token)};
};

template <>
struct vesk_json::JsonRecord<murmel::IdentityUser> {
  static constexpr std::string_view name = "IdentityUser";
  static constexpr auto fields = std::tuple{
      vesk_json::required("id", &murmel::IdentityUser::id),
      vesk_json::required("email_verified", &murmel::IdentityUser::email_verified),
  };
};

template <>
struct vesk_json::JsonRecord<murmel::PasswordSession> {
  static constexpr std::string_view name = "PasswordSession";
  static constexpr auto fields = std::tuple{
      vesk_json::required("session", &murmel::PasswordSession::session),
      vesk_json::required("user", &murmel::PasswordSession::user),
  };
};

template <>
struct vesk_json::JsonRecord<murmel::ApprovedDevice> {
  static constexpr std::string_view name = "ApprovedDevice";
  static constexpr auto fields = std::tuple{
      vesk_json::required("user_code", &murmel::ApprovedDevice::user_code),
      vesk_json::required("decision", &murmel::ApprovedDevice::decision),
  };
};

template <>
struct vesk_json::JsonRecord<murmel::Me> {
  static constexpr std::string_view name = "Me";
  static constexpr auto fields = std::tuple{vesk_json::required("user_id", &murmel::Me::user_id)};
};
