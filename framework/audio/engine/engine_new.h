#pragma once
// Building a sounding engine: the default output of `host`, the control side at the device's
// rate, the render state, and the output device thread, which must answer within 5 s.
#include <chrono>
#include <expected>

#include "framework/audio/device/facility.h"
#include "framework/audio/engine/audio_engine.h"

namespace vesk_audio {

// How long the device thread has to report that the stream plays.
inline constexpr std::chrono::seconds kOutputStartLimit{5};

// Returns once the output stream plays. Every failure releases what was built; an output thread
// that does not answer in time is told to stop and left to end by itself when it does.
std::expected<AudioEngine, AudioError> engine_new(EngineConfig config, const AudioHost& host);

}  // namespace vesk_audio
