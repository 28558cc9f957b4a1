#pragma once
// The non-waiting traffic of the recording step with an open realtime session.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/dictation/speech_error.h"
#include "core/speech/service.h"

namespace murmel {

enum class AudioHandOver { Sent, Full, Closed };

// Hands `chunk` to the session's command channel if it has room; the chunk is moved out only when
// it was sent.
AudioHandOver try_send_audio(SpeechSession& session, std::vector<std::int16_t>& chunk);

struct NoEvent {};
struct PartialText {
  std::string text;
};
struct FinalText {
  std::string text;
};
struct StreamEnded {};
using PolledEvent = std::variant<NoEvent, PartialText, FinalText, SpeechError, StreamEnded>;

// The next transcript event that has already arrived, without waiting.
PolledEvent poll_session_event(SpeechSession& session);

bool session_has_error(const SpeechSession& session);
// Keeps the first error of the session; later ones are dropped.
void record_session_error(SpeechSession& session, SpeechError error);
std::optional<std::string> session_dictation_header(const SpeechSession& session);

}  // namespace murmel

namespace murmel {

// Closes the session from a background task; nobody waits for it.
void close_session(SpeechSession session);

}  // namespace murmel
