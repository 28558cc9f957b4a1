#pragma once
// A cloud of short overlapping grains read from a registered sample: a scan position moves
// through the sample, grains start at a jittered rate near it, each with its own length, pitch,
// window and stereo place, and their sum is the voice's stereo output.
//
// A new source (built on the control side) has a Hann window with taper 0.5, scans at speed 1,
// starts 20 grains per second of 0.1 s at pitch 1 with no jitter or spread, and its first grain
// is due at the first frame it plays. Its random stream is seeded by the caller through
// splitmix64, so equal seeds give equal clouds.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/audio/engine/engine_command.h"
#include "framework/audio/engine/mix_records.h"
#include "framework/audio/engine/sample_data.h"
#include "framework/audio/engine/voice_source.h"
#include "framework/random/xoshiro.h"

namespace vesk_audio {

// The voices draw their jitter from the framework's one xoshiro256** generator.
using vesk_random::Xoshiro256;

inline constexpr std::size_t kGrainSlots = 64;
inline constexpr std::size_t kWindowPoints = 1025;  // over the grain's life, index 0 to 1024
inline constexpr std::uint32_t kMinGrainFrames = 16;

enum class GrainWindow : std::uint32_t { Hann = 0, Tukey = 1 };  // any other value: triangle

struct Grain {
  double position = 0.0;  // sample frames
  double rate = 1.0;      // sample frames per output frame
  float gain_left = 0.0f;
  float gain_right = 0.0f;
  std::uint32_t age = 0;
  std::uint32_t length = 0;
  std::uint32_t offset = 0;  // where in the current quantum it starts
  bool active = false;
};

struct GranularSource {
  std::uint32_t window_shape = 0;
  float taper = 0.5f;
  command::GrainParams params{.speed = 1.0f,
                     .density = 20.0f,
                     .grain_seconds = 0.1f,
                     .length_jitter = 0.0f,
                     .position_jitter = 0.0f,
                     .pitch = 1.0f,
                     .pitch_jitter = 0.0f,
                     .interval_jitter = 0.0f,
                     .pan_spread = 0.0f};
  std::array<Grain, kGrainSlots> grains{};
  std::shared_ptr<const SampleData> sample;
  std::array<float, kWindowPoints> window{};
  Xoshiro256 rng;
  double scan_position = 0.0;
  double countdown = 0.0;
  double output_rate = 48000.0;

  static GranularHandle create(std::shared_ptr<const SampleData> sample, double output_rate,
                                                std::uint64_t seed);
};

void build_window(std::array<float, kWindowPoints>& window, std::uint32_t shape, float taper);

// Stores the parameters; the window table is rebuilt only when the shape changes, or the taper
// of a Tukey window.
void set_grain(GranularSource& source, const command::SetGrain& command);

// One quantum of both channels at voice rates gliding from r0 to r1. True once a source that can
// run out (positive speed, not looping) has passed the sample's end and its last grain ended.
bool render_granular(GranularSource& source, double r0, double r1, bool looping, std::span<float, kQuantumFrames> left,
                     std::span<float, kQuantumFrames> right);

// Frames of the source's sample.
std::uint64_t granular_frames(const GranularSource& source);

}  // namespace vesk_audio
