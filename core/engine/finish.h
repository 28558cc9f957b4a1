#pragma once
// From the key release to the final transcript: the recording is made safe on disk, the realtime
// stream is finished, the segment transcriptions are collected, and when the final text does not
// come, the fallback transcriber or the live text steps in. Then the cleanup and delivery of
// deliver.h take over, or the utterance ends as failed.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/dictation/engine_error.h"
#include "core/dictation/speech_error.h"
#include "core/engine/active_utterance.h"
#include "core/speech/service.h"
#include "framework/runtime/task.h"

namespace murmel {

// What the stream task gives: the latest live text received after the key release (possibly
// empty), and the final text or the session's first error.
struct StreamResult {
  std::string live_text;
  std::expected<std::string, SpeechError> text;
};

// The text of the error when a plan that needs the stream has none.
inline constexpr std::string_view NO_STREAMING_SESSION = "no streaming session";

// The stream task. Everything it waits for, from its start, is bounded by `final_limit`: audio
// still queued at the release (`pending`, oldest first) is handed over as room appears, then
// Finalize is queued and the final text awaited. Finalize and Close never wait for room of their
// own: a command channel that is full when Finalize is due belongs to a session that fell behind,
// and the session is dropped, which ends its task. The session is released before the result is
// returned.
boost::asio::awaitable<StreamResult> finish_session(SpeechSession session,
                                                    std::deque<std::vector<std::int16_t>> pending,
                                                    std::chrono::nanoseconds final_limit);

// Transcribes the whole recording with the fallback transcriber after the stream failed, within
// final_ms plus the recording's length. Without a fallback (or while it cools down) the stream's
// error comes back unchanged; a failing fallback gives its own error. A success sends the
// FallbackUsed notice with the stream's error.
boost::asio::awaitable<std::expected<std::string, SpeechError>> fallback_transcribe(Engine& engine,
                                                                                   const ActiveUtterance& utterance,
                                                                                   SpeechError stream_error);

// Finishes an utterance at the key release, after its last push_audio, and hands it to the
// cleanup and delivery. Fails only when a history write or the sync of the recording fails; the
// row then stays at its last stage until the recovery at the next start. `engine` must outlive the
// task (spawn_finish_utterance keeps it alive).
boost::asio::awaitable<std::expected<void, EngineError>> finish_utterance(Engine& engine, ActiveUtterance utterance);

// Runs finish_utterance on the engine's runtime, holding the engine until it is done.
vesk_runtime::JoinHandle<std::expected<void, EngineError>> spawn_finish_utterance(std::shared_ptr<Engine> engine,
                                                                                  ActiveUtterance utterance);

}  // namespace murmel
