#pragma once
// A playback stream on a sink of the sound server, in 32-bit float. It asks for a small target
// length of a few 128-frame quanta: the server's default of about 2 s would make every sound late.
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "framework/audio/device/facility.h"
#include "framework/audio/pulse/pulse_connection.h"
#include "framework/audio/pulse/pulse_stream.h"

namespace vesk_audio::pulse {

// Frames the server keeps queued when no buffer size is asked for: 4 quanta, about 11 ms at
// 48 kHz, refilled a quantum at a time.
inline constexpr std::uint32_t kOutputTargetFrames = 512;
inline constexpr std::uint32_t kOutputRequestFrames = 128;

// Connects corked; `play` starts it. Until then the server's requests are answered with silence.
std::expected<std::unique_ptr<OutputStream>, FacilityError> open_output_stream(
    std::shared_ptr<PulseConnection> connection, const std::string& sink, const StreamConfig& config,
    const StreamFormat& format, OutputDataCallback data, StreamErrorCallback error);

}  // namespace vesk_audio::pulse
