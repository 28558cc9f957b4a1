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

// Why an override of a service base URL was not used.
enum class BaseUrlRefusal {
  None,
  PlainHttp,         // http to another computer
  NotAbsoluteHttps,  // no scheme, another scheme, or no host
  UserInfo,          // a user name or password in the address
};

// A service base URL chosen from an override. Requests to it carry refresh tokens, passwords and
// bearer tokens, so an override is taken only when is_https_or_local_http accepts it and it names
// no user; anything else (an address without a scheme, which libcurl would speak as plain http,
// included) is refused and the default used instead.
struct BaseUrlChoice {
  std::string url;
  BaseUrlRefusal refused = BaseUrlRefusal::None;

  bool operator==(const BaseUrlChoice&) const = default;
};

// text_or_default with the rule above; an unset or empty override is the default, not a refusal.
BaseUrlChoice base_url_or_default(const char* value, std::string_view fallback);
BaseUrlChoice base_url_from_env(std::string_view name, std::string_view fallback);

// "<variable> ignored: plain http is allowed only to this computer", "<variable> ignored: the
// address is not an absolute https URL" or "<variable> ignored: the address carries a user name or
// password"; never the value, which may carry credentials. Empty for None.
std::string base_url_refusal(std::string_view variable, BaseUrlRefusal why);

// base_url_from_env of MURMEL_API_URL with DEFAULT_API_BASE_URL, computed on the first call and
// kept for the life of the process. Concurrent first callers wait for the one computation.
const BaseUrlChoice& api_base_url_choice();
const std::string& api_base_url();

}  // namespace murmel
