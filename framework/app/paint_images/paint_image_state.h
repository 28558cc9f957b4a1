#pragma once
// What the host keeps between frames about the images its paint ops name: the sprite atlas, where
// each request stands, when each image was first seen missing and when it arrived, and the spinner
// and fade overrides the frame's op list is rewritten with.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/app/paint_images/paint_image_assets.h"
#include "framework/assets/atlas/sprite_table.h"
#include "framework/assets/texture/texture.h"

namespace vesk_app {

// The sprite atlas "vesk.atlas.json": not asked for yet, asked for, or known (an atlas that failed
// to load is known as an empty table).
struct AtlasNotRequested {};
struct AtlasRequested {
  PaintAssetHandle handle;
};
struct AtlasReady {
  std::shared_ptr<const vesk_assets::atlas::SpriteTable> table;
};
using AtlasState = std::variant<AtlasNotRequested, AtlasRequested, AtlasReady>;

// One image request's stage: 0 asked and still loading, 1 decoded and not yet handed on, 2 ready
// to insert into the sink, 3 failed, 4 failed while decoding its texture. Stages below 2 are work
// still in flight; failed requests stay, so a failure is neither asked again nor reported twice.
enum class RequestStage : std::uint8_t { loading = 0, decoded = 1, deliverable = 2, failed = 3, texture_failed = 4 };

struct ImageRequest {
  RequestStage stage = RequestStage::loading;
  PaintAssetHandle asset;                                   // loading
  std::shared_ptr<const vesk_assets::texture::Texture> image;  // decoded and deliverable
};

// Stage 0 waiting, 1 fading in, 2 shown; since = when the stage began, in milliseconds on the
// host's clock.
struct ImageAppearance {
  std::uint8_t stage = 0;
  double since_ms = 0.0;
};

// Looked up by the names a frame borrows from its ops, without building a key string per name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

struct PaintImageState {
  AtlasState atlas;
  // Names waiting for the atlas before they can be requested.
  std::vector<std::string> pending_names;
  // Keyed by the name's atlas page once the atlas is known, else by the stripped name.
  NameMap<ImageAppearance> appearances;
  std::uint64_t image_revision = 0;
  bool atlas_keyed = false;
  // Copied by the caller from the UI host before every frame: no fade, spinners stand still.
  std::uint8_t reduced_motion = 0;
  // Keyed by the stripped name, or by the atlas page that holds it.
  NameMap<ImageRequest> requests;
  // Opacity factor for images fading in this frame, by the name as written.
  NameMap<float> fade_factors;
  // Spinner phase in turns, for images still missing after the spinner delay, by the name as written.
  NameMap<float> loading_phases;
  // Fetched from the process-wide source on first need; tests may set their own.
  std::shared_ptr<PaintImageAssets> assets;
  std::uint64_t delivered = 0;
};

}  // namespace vesk_app
