#pragma once
// What the host keeps between frames about the images its paint ops name: where each request
// stands, when each image was first seen missing and when it arrived, and the spinner and fade
// overrides the frame's op list is rewritten with.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vesk_app {

// The sprite atlas's request: not asked yet, asked and not settled, or settled either way.
enum class AtlasState : std::uint8_t { none, requested, ready, failed };

// One image request's stage: 0 asked and still loading, 1 loaded and not yet inserted, 2 inserted,
// 3 failed, 4 failed while decoding its texture. Stages below 2 are work still in flight.
enum class RequestStage : std::uint8_t { loading = 0, loaded = 1, inserted = 2, failed = 3, texture_failed = 4 };

// When an image was first named while missing (stage 1, loading or fading in) or when it
// arrived; times are milliseconds on the host's clock.
struct ImageAppearance {
  std::uint8_t stage = 1;
  double since_ms = 0.0;
};

struct ImageRequest {
  RequestStage stage = RequestStage::loading;
  std::uint64_t asset_handle = 0;
};

// Looked up by the names a frame borrows from its ops, without building a key string per name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

struct PaintImageState {
  AtlasState atlas = AtlasState::none;
  NameMap<ImageRequest> requests;
  NameMap<ImageAppearance> appearances;
  // Spinner phase in turns, for images still missing after the spinner delay.
  NameMap<float> loading_phases;
  // Opacity factor for images fading in.
  NameMap<float> fade_factors;
  std::uint64_t image_revision = 0;
  bool atlas_keyed = false;
  std::uint8_t reduced_motion = 0;
  std::uint64_t delivered = 0;
};

}  // namespace vesk_app
