#pragma once
// A second transcription of a history row from its kept recording, when the user chooses Retry in
// the history window. The whole recording is transcribed in one piece and then cleaned and
// delivered like a live dictation, except that the text goes to the clipboard: the field that had
// the focus back then is long gone, so nothing is ever typed.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/dictation/engine_error.h"
#include "core/engine/engine.h"
#include "core/history/journal_error.h"
#include "framework/runtime/task.h"

namespace murmel {

// The text of the error when the engine holds neither a usable final transcriber nor a realtime
// service to transcribe the recording with.
inline constexpr std::string_view NO_SPEECH_SERVICE = "no speech service";

// The whole recording file as 16-bit little-endian samples; a trailing odd byte is ignored. A file
// that cannot be opened or read is the audio-file error.
std::expected<std::vector<std::int16_t>, JournalError> read_recording(const std::filesystem::path& path);

// Transcribes the row's recording again and overwrites the row's stage, transcript, cleaned text,
// outcome and timings; its id, mode and start time stay. Fails, with the row unchanged, when the
// row does not exist or its recording cannot be read; later only a history write fails it.
// Transcription failures end the row 'failed' with the user's text instead. `engine` must outlive
// the task (spawn_retry_utterance keeps it alive).
boost::asio::awaitable<std::expected<void, EngineError>> retry_utterance(Engine& engine, std::int64_t id);

// Runs retry_utterance on the engine's runtime, holding the engine until it is done.
vesk_runtime::JoinHandle<std::expected<void, EngineError>> spawn_retry_utterance(std::shared_ptr<Engine> engine,
                                                                                 std::int64_t id);

}  // namespace murmel
