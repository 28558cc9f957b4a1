#pragma once
// Where the cloud requests of the dictation engine go: one service base URL for the process, and
// the paths under it.
#include <string>
#include <string_view>

namespace murmel {

// The service base URL when MURMEL_API_URL gives none: https, no trailing "/".
inline constexpr std::string_view DEFAULT_API_BASE_URL = "https://api.murmel.ai";

inline constexpr std::string_view API_URL_VARIABLE = "MURMEL_API_URL";

inline constexpr std::string_view REALTIME_TRANSCRIPTION_PATH = "/v1/realtime/transcription";
inline constexpr std::string_view FILE_TRANSCRIPTION_PATH = "/v1/audio/transcriptions";
inline constexpr std::string_view MODELS_PATH = "/v1/models";
inline constexpr std::string_view RESPONSES_PATH = "/v1/responses";

// The variable's value with Unicode white space trimmed from both ends and every trailing "/"
// removed; `fallback` when the variable is unset, not valid UTF-8, or nothing is left.
std::string env_or_default(std::string_view name, std::string_view fallback);

// The rule of env_or_default applied to a value already read (nothing: unset).
std::string text_or_default(const char* value, std::string_view fallback);

// env_or_default of MURMEL_API_URL with DEFAULT_API_BASE_URL, computed on the first call and kept
// for the life of the process. Concurrent first callers wait for the one computation.
const std::string& api_base_url();

}  // namespace murmel
