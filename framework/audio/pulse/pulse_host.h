#pragma once
// The sound server as the audio device facility: sources are input devices named by their
// source names, sinks and monitors are devices without input, and the default source comes from
// the server's information. Streams are delivered as 32-bit float, which the server converts to
// from whatever the microphone gives, so no microphone format is ever refused.
#include <chrono>
#include <memory>

#include "framework/audio/device/facility.h"

namespace vesk_audio::pulse {

inline constexpr std::chrono::milliseconds kRequestLimit{2000};

// Connects lazily, and again after the server went away. The host word of its ids is
// "PulseAudio".
std::shared_ptr<AudioHost> make_pulse_host(std::chrono::milliseconds request_limit = kRequestLimit);

}  // namespace vesk_audio::pulse
