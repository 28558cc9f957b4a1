#pragma once
// The messages of the realtime transcription service and how its failures become speech errors.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/dictation/speech_error.h"
#include "core/speech/service.h"
#include "framework/websocket/ws_connection.h"
#include "framework/websocket/ws_error.h"

namespace murmel {

inline constexpr std::string_view REALTIME_SUBPROTOCOL = "orbent-realtime-v1";
inline constexpr std::string_view FINALIZE_MESSAGE = R"({"type":"finalize"})";
inline constexpr std::string_view SESSION_CLOSE_MESSAGE = R"({"type":"session.close"})";
// Of a refused upgrade's body, only this many characters are read and reported.
inline constexpr std::size_t REFUSED_BODY_CHARS = 500;

// One text frame from the service as the event it stands for; nothing for messages that are
// ignored (not an object, no string "type", an unknown type). Final texts are trimmed and then
// screened against `terms` and `context_text`.
std::optional<SessionEvent> parse_service_message(std::string_view text, std::span<const std::string> terms,
                                                  std::string_view context_text);

// "<code> <reason>" for a Close frame with a payload, the empty text for one without.
std::string close_reason_text(const std::optional<vesk_websocket::CloseReason>& reason);

// Samples as the payload of one binary frame: 16-bit little-endian, no header.
std::string audio_frame(std::span<const std::int16_t> samples);

// A failed connect or upgrade as the session's error; `limit` is the connect time limit.
SpeechError connect_failure(const vesk_websocket::WsError& error, std::chrono::nanoseconds limit);

}  // namespace murmel
