#pragma once
// The "session.start" message that opens every realtime session: audio format, language hints,
// vocabulary and the context the service should expect.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/speech/context.h"
#include "framework/json/value.h"

namespace murmel {

inline constexpr std::size_t SESSION_START_HINT_LIMIT = 8;      // language hints sent
inline constexpr std::size_t SESSION_START_TERM_LIMIT = 200;    // vocabulary terms sent
inline constexpr std::size_t SESSION_START_TERM_CHARS = 100;    // longer terms are never sent
inline constexpr std::size_t SESSION_START_CONTEXT_CHARS = 1500;  // context pairs and text together
inline constexpr std::uint32_t SESSION_SAMPLE_RATE = 16000;

struct SessionStart {
  vesk_json::JsonValue message;  // the object sent as the first text frame
  // What of the context the service was told, for screening final texts that echo it.
  std::string context_text;
};

// Models whose id starts with "openai/" take the context as one prompt text; the others take an
// object of key/value pairs and a sample text.
bool is_openai_realtime_model(std::string_view model);

SessionStart build_session_start(std::string_view model, const UtteranceContext& context);

// The message as sent: compact JSON with keys in ascending byte order.
std::string session_start_text(const SessionStart& start);

}  // namespace murmel
