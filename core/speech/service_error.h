#pragma once
// The speech services' error replies: a JSON body {"error":{"code":…,"message":…}} on a refused
// request becomes a service-reported error.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/dictation/speech_error.h"

namespace murmel {

// The codes the reader accepts, compared exactly.
inline constexpr std::array<std::string_view, 2> SERVICE_ERROR_CODES = {"rate_limited", "model_not_available"};

// `Reported` for a 403, 404 or 429 reply whose body holds an object under "error" with a known
// "code" (the message is "message" when it is a string, else the code); nothing otherwise.
std::optional<SpeechError> read_service_error(std::uint16_t status, std::string_view body);

// What every caller does before its own status mapping: read_service_error, else `Credentials`
// "HTTP <code> <reason phrase>" for 401 and 403; nothing for the other statuses.
std::optional<SpeechError> refused_request_error(std::uint16_t status, std::string_view body);

}  // namespace murmel
