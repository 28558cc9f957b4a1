#pragma once
// The sound server's sinks as the ducker's output devices. Targets are "pulseaudio:" and the
// sink's name (names survive restarts, indexes do not); any other id, one stored by another
// system among them, is a target that no longer exists. The volume elements are the sink's
// channels, scaled by the server's normal volume; mute is the sink's mute. Every request is
// bounded in time, and each write is waited for before it is read back.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/platform/audio_ducker.h"
#include "framework/platform/volume_control.h"

namespace vesk_platform {

inline constexpr std::string_view kSinkTargetPrefix = "pulseaudio:";

// Connects on first use, and again after the server went away.
std::shared_ptr<VolumeControl> make_sink_volume_control(
    std::chrono::milliseconds request_limit = std::chrono::milliseconds(2000));

// The process's sink control and the ducking table over it, both made on first use.
std::shared_ptr<VolumeControl> system_volume_control();
std::shared_ptr<DuckTable> system_duck_table();

// A ducker of the default sink recording into `journal`.
std::unique_ptr<AudioDucker> make_system_ducker(std::optional<std::filesystem::path> journal);

}  // namespace vesk_platform
