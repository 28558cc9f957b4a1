#pragma once
// Where a spatial voice sits relative to the listener, once per quantum: its gain (distance,
// directivity cone, occlusion), its Doppler pitch factor, the cutoff of its occlusion low-pass
// and its direction in the listener's frame. World units are arbitrary; sound travels 343 of them
// per second.
#include <array>

#include "framework/audio/engine/spatial_params.h"

namespace vesk_audio {

struct SpatialFrame {
  float gain = 1.0f;
  float doppler = 1.0f;
  float cutoff = 20000.0f;
  std::array<float, 3> direction{0.0f, 0.0f, 1.0f};  // right, up, forward in the listener's frame
};

SpatialFrame spatialize(const SpatialParams& params, const Listener& listener);

// The attenuation model's gain at `distance`.
float distance_gain(const Attenuation& model, float distance);

}  // namespace vesk_audio
