#pragma once
// Where a spatial voice is placed relative to the listener. Until spatial rendering lands, every
// spatial voice sits at the listener, unattenuated, unfiltered and centred.
#include <array>

#include "framework/audio/engine/spatial_params.h"

namespace vesk_audio {

struct SpatialFrame {
  float gain = 1.0f;
  float doppler = 1.0f;
  float cutoff = 20000.0f;
  std::array<float, 3> direction{0.0f, 0.0f, 1.0f};  // right, up, forward in the listener's frame
};

inline SpatialFrame spatialize(const SpatialParams&, const Listener&) { return {}; }

}  // namespace vesk_audio
