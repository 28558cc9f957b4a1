/*
 * Translates between the realtime service's wire format and the session's own events and errors.
 * Incoming JSON text becomes a transcript event, a speech error or nothing; outgoing samples
 * become bytes; failed connects are sorted by cause. The functions keep no state, so each result
 * depends on the arguments alone.
 */
#include "core/speech/realtime_protocol.h"

#include <fmt/format.h>

#include "core/speech/final_text.h"
#include "core/speech/service_error.h"
#include "core/speech/status_text.h"
#include "framework/base/white_space.h"
#include "framework/json/parse.h"

namespace murmel {
namespace {

// A member that is missing or not a string counts as the empty text.
std::string string_member(const vesk_json::JsonValue& object, std::string_view key) {
  const vesk_json::JsonValue* member = object.find(key);
  if (!member) return {};
  const std::string* text = member->as_string();
  return text ? *text : std::string();
}

SessionEvent transcript(TranscriptEvent::Partial partial) { return TranscriptEvent{std::move(partial)}; }
SessionEvent transcript(TranscriptEvent::Final final_text) { return TranscriptEvent{std::move(final_text)}; }

}  // namespace

std::optional<SessionEvent> parse_service_message(std::string_view text, std::span<const std::string> terms,
                                                  std::string_view context_text) {
  auto parsed = vesk_json::parse_tree(text);
  if (!parsed) {
    // Broken JSON is an error event, whereas well-formed JSON of an unfamiliar shape is passed
    // over below, so unknown message types do not end a session.
    return SessionEvent(SpeechError{SpeechError::Unexpected{"invalid JSON: " + vesk_json::to_string(parsed.error())}});
  }
  const vesk_json::JsonValue& message = *parsed;
  if (!message.is_object()) return std::nullopt;
  const vesk_json::JsonValue* type_member = message.find("type");
  const std::string* type = type_member ? type_member->as_string() : nullptr;
  if (!type) return std::nullopt;

  // Partial texts go through as they are; trimming and the echo screen apply to final texts only.
  if (*type == "transcript.partial") return transcript(TranscriptEvent::Partial{string_member(message, "text")});
  if (*type == "transcript.final") {
    // The text needs a named variable because the trimmed view on the next line points into it.
    const std::string said = string_member(message, "text");
    const std::string_view trimmed = vesk::trim_white_space(said);
    return transcript(TranscriptEvent::Final{screen_final_text(trimmed, terms, context_text)});
  }
  if (*type == "session.ended") {
    return SessionEvent(SpeechError{SpeechError::Closed{"session ended: " + string_member(message, "reason")}});
  }
  if (*type == "error") {
    std::string code = string_member(message, "code");
    std::string detail = string_member(message, "message");
    // These two codes become Credentials, which carries just the message. Other codes stay in a
    // Reported error, where ServiceHealth looks for the one that starts a cooldown.
    if (code == "unauthenticated" || code == "permission_denied") {
      return SessionEvent(SpeechError{SpeechError::Credentials{std::move(detail)}});
    }
    return SessionEvent(SpeechError{SpeechError::Reported{std::move(code), std::move(detail)}});
  }
  return std::nullopt;
}

std::string close_reason_text(const std::optional<vesk_websocket::CloseReason>& reason) {
  if (!reason) return {};
  return fmt::format("{} {}", reason->code, reason->reason);
}

std::string audio_frame(std::span<const std::int16_t> samples) {
  std::string bytes;
  bytes.resize(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The unsigned form makes the shift bring in zeros, whatever the sign. A sample of -2 becomes
    // 0xFFFE and is written as FE, then FF.
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(v & 0xff);
    bytes[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return bytes;
}

SpeechError connect_failure(const vesk_websocket::WsError& error, std::chrono::nanoseconds limit) {
  using vesk_websocket::WsErrorKind;
  // The error reports the limit that was applied, not the time that actually passed.
  if (error.kind == WsErrorKind::Timeout) return SpeechError{SpeechError::Timeout{limit}};
  if (error.kind == WsErrorKind::Refused && error.refused) {
    const std::uint16_t status = error.refused->status;
    // The reader sees only the cut body, so a longer body cut inside its JSON is not read.
    const std::string body = error.refused->body_text(REFUSED_BODY_CHARS);
    // A refusal with a known meaning keeps its specific error; anything else becomes a Connect
    // error with the status and the cut body.
    if (auto known = refused_request_error(status, body)) return *known;
    return SpeechError{SpeechError::Connect{fmt::format("HTTP {} {}", status_text(status), body)}};
  }
  return SpeechError{SpeechError::Connect{error.message}};
}

}  // namespace murmel
