#pragma once
// The start of an utterance at the dictation key press, its request and cleanup contexts, and its
// cancellation while it records.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "core/cleanup/cleanup.h"
#include "core/dictation/engine_error.h"
#include "core/dictation/engine_event.h"
#include "core/engine/active_utterance.h"

namespace murmel {

// Chooses the plan, writes the row in stage 'recording', creates the recording file, moves the
// machine to Recording, builds the request context and starts opening the realtime session in the
// background. Never waits on the network. Runs on the dictation-service thread.
// Without a fitting speech service: NoSpeechService, and nothing is written.
std::expected<ActiveUtterance, EngineError> begin_utterance(Engine& engine, UtteranceMode mode, FocusTexts focus,
                                                            std::optional<std::string> app_id);

UtteranceContext build_utterance_context(const Engine& engine, FocusTexts focus, std::int64_t id);

// Present only when the engine holds a cleanup client and cleanup is switched on.
std::optional<CleanupContext> build_cleanup_context(const Engine& engine, std::optional<std::string> app_id,
                                                    std::optional<std::string> app_name,
                                                    std::optional<std::string> dictation_header);

// Ends an utterance that is still recording. With keep_audio the remaining samples are recorded
// and the row ends 'failed' with the error "cancelled" (the audio stays for a retry); without, the
// row ends 'done' with the outcome empty. Sends and returns the Finished event's contents.
std::expected<EngineEvent::Finished, EngineError> cancel_utterance(Engine& engine, ActiveUtterance utterance,
                                                                   bool keep_audio, std::span<const float> samples);

// A millisecond setting as a duration; a value too large for it is the longest duration.
std::chrono::nanoseconds duration_from_ms(std::uint64_t ms);

}  // namespace murmel
