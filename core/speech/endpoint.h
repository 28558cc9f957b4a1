#pragma once
// Where the cloud requests of the dictation engine go: one service base URL for the process, and
// the paths under it.
#include <string>
#include <string_view>

namespace murmel {

// The service base URL when MURMEL_API_URL gives none: https, no trailing "/".
inline constexpr std::string_view DEFAULT_API_BASE_URL = "https://api.murmel.ai";

inline constexpr std::string_view API_URL_VARIABLE = "MURMEL_API_URL";

// The account service (sign-in, tokens, device approval) when MURMEL_AUTH_URL gives none.
inline constexpr std::string_view DEFAULT_AUTH_BASE_URL = "https://auth.murmel.ai";
inline constexpr std::string_view AUTH_URL_VARIABLE = "MURMEL_AUTH_URL";

// The application's public OAuth client identifier when MURMEL_AUTH_CLIENT_ID gives none.
inline constexpr std::string_view DEFAULT_AUTH_CLIENT_ID = "identity_oauth_client_5f3c9b7e2d4a6081c7e9f2b4d6a8c0e1";
inline constexpr std::string_view AUTH_CLIENT_ID_VARIABLE = "MURMEL_AUTH_CLIENT_ID";

inline constexpr std::string_view REALTIME_TRANSCRIPTION_PATH = "/v1/realtime/transcription";
inline constexpr std::string_view FILE_TRANSCRIPTION_PATH = "/v1/audio/transcriptions";
inline constexpr std::string_view MODELS_PATH = "/v1/models";
inline constexpr std::string_view RESPONSES_PATH = "/v1/responses";

// The variable's value with Unicode white space trimmed from both ends and every trailing "/"
// removed; `fallback` when the variable is unset, not valid UTF-8, or nothing is left.
std::string env_or_default(std::string_view name, std::string_view fallback);

// The rule of env_or_default applied to a value already read (nothing: unset).
std::string text_or_default(const char* value, std::string_view fallback);

// https, or plain http to this computer ("localhost", 127.0.0.0/8 or [::1]). Anything else, a URL
// that does not parse included, is not.
bool is_https_or_local_http(std::string_view url);

// A service base URL chosen from an override. Base URLs carry passwords and bearer tokens, so a
// plain http override is taken only when it points at this computer; any other http override is
// refused and the default used instead.
struct BaseUrlChoice {
  std::string url;
  bool plain_http_refused = false;

  bool operator==(const BaseUrlChoice&) const = default;
};

// text_or_default with the plain-http rule above.
BaseUrlChoice base_url_or_default(const char* value, std::string_view fallback);
BaseUrlChoice base_url_from_env(std::string_view name, std::string_view fallback);

// "<variable> ignored: plain http is allowed only to this computer"; never the value, which may
// carry credentials.
std::string plain_http_refusal(std::string_view variable);

// base_url_from_env of MURMEL_API_URL with DEFAULT_API_BASE_URL, computed on the first call and
// kept for the life of the process. Concurrent first callers wait for the one computation.
const BaseUrlChoice& api_base_url_choice();
const std::string& api_base_url();

}  // namespace murmel
